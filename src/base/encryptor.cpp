/*
 * Scrambles configuration bytes reversibly: a byte-wise cipher whose 16-bit state follows each
 * plain byte, then a bitwise inversion of every byte. UnscrambleConfiguration undoes the two steps
 * in reverse order, first the inversion and then the deciphering.
 */
#include "base/encryptor.h"

#include <cstring>

namespace {
// The built-in key 1D 5A E9 C3 64 0F read as three little-endian 16-bit words.
constexpr uint16_t kMultiplier = 0x5A1D;
constexpr uint16_t kIncrement = 0xC3E9;
constexpr uint16_t kInitialState = 0x0F64;

template <bool Enciphering>
bool runCipher(const uint8_t* input, std::size_t inputLength, uint8_t* output, std::size_t outputLength)
{
    // Unequal lengths return false with the output untouched. The scramble functions pass equal
    // sizes, so their calls always succeed.
    if (inputLength != outputLength)
        return false;
    uint16_t state = kInitialState;
    for (std::size_t i = 0; i < inputLength; ++i) {
        const uint8_t in = input[i];
        // Each output byte is the input byte XOR the high byte of the state.
        const uint8_t out = in ^ uint8_t(state >> 8);
        output[i] = out;
        // The state is fed the plain byte in both directions: the input when enciphering, the
        // recovered byte when deciphering, so both sides step the state alike.
        const uint8_t plain = Enciphering ? in : out;
        const uint8_t t = uint8_t(plain + uint8_t(state & 0xFF));
        // The cast keeps the state modulo 65536.
        state = uint16_t(uint32_t(t) * kMultiplier + kIncrement);
    }
    return true;
}
} // namespace

bool EncipherBuffer(const uint8_t* input, std::size_t inputLength, uint8_t* output, std::size_t outputLength)
{
    return runCipher<true>(input, inputLength, output, outputLength);
}

bool DecipherBuffer(const uint8_t* input, std::size_t inputLength, uint8_t* output, std::size_t outputLength)
{
    return runCipher<false>(input, inputLength, output, outputLength);
}

void InvertStream(QByteArray& buffer)
{
    // Eight bytes at a time: a large tree's job file holds tens of megabytes, and the compiler does
    // not turn a byte loop into wider steps at this build's optimisation level.
    char* data = buffer.data();
    const qsizetype size = buffer.size();
    qsizetype i = 0;
    for (; i + qsizetype(sizeof(uint64_t)) <= size; i += qsizetype(sizeof(uint64_t))) {
        uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        word = ~word;
        std::memcpy(data + i, &word, sizeof word);
    }
    // The remaining 0 to 7 bytes: a 21-byte buffer takes two words, then five single bytes.
    for (; i < size; ++i)
        data[i] = char(~uint8_t(data[i]));
}

QByteArray ScrambleConfiguration(const QByteArray& plain)
{
    // Uninitialised room is enough, since every byte is written; an empty input gives an empty
    // result.
    QByteArray scrambled(plain.size(), Qt::Uninitialized);
    EncipherBuffer(reinterpret_cast<const uint8_t*>(plain.constData()), std::size_t(plain.size()),
                   reinterpret_cast<uint8_t*>(scrambled.data()), std::size_t(scrambled.size()));
    InvertStream(scrambled);
    return scrambled;
}

QByteArray UnscrambleConfiguration(const QByteArray& scrambled)
{
    QByteArray inverted = scrambled;
    InvertStream(inverted);
    QByteArray plain(inverted.size(), Qt::Uninitialized);
    DecipherBuffer(reinterpret_cast<const uint8_t*>(inverted.constData()), std::size_t(inverted.size()),
                   reinterpret_cast<uint8_t*>(plain.data()), std::size_t(plain.size()));
    return plain;
}
