/*
 * Implements the list and show commands. Both load the catalogue through the context, turn each
 * job into JSON with the shared job formatters, and print either that JSON, indented, or a
 * plain-text form. list lays the summary fields of every job out as a column-aligned table, and
 * show prints the detail record of one job found by name. Any argument that is not understood ends
 * in a usage error with exit code 64.
 */
#include "cli/CliCatalogueCommands.h"

#include "cli/CliContext.h"
#include "cli/CliJobFormat.h"
#include "jobs/JobCatalogue.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Pads every column except the last to its widest cell plus two spaces, so the last cell ends its
// line with no trailing blanks. Widths start at the header lengths: if the longest name is 11
// characters, the Name column is 13 wide.
void printTable(QTextStream& out, TJobCatalogue& all)
{
    const QStringList columns = {"name", "kind", "destination", "schedule", "last_result"};
    const QStringList headers = {"Name", "Kind", "Destination", "Schedule", "Last result"};
    QList<QStringList> rows;
    QList<qsizetype> widths;
    for (const QString& header : headers)
        widths.append(header.size());
    for (int i = 0; i < all.count(); ++i) {
        const QJsonObject summary = JobSummaryJson(*all.at(i));
        QStringList row;
        for (int c = 0; c < columns.size(); ++c) {
            row.append(summary.value(columns[c]).toString());
            widths[c] = qMax(widths[c], row.last().size());
        }
        rows.append(row);
    }
    auto printRow = [&](const QStringList& row) {
        QString line;
        for (int c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? row[c].leftJustified(widths[c] + 2) : row[c];
        out << line << "\n";
    };
    printRow(headers);
    for (const QStringList& row : rows)
        printRow(row);
}

} // namespace

int RunListCommand(TCliContext& cli, const QStringList& args)
{
    bool json = false;
    // --json may be given more than once; any other argument, including a bare word, is a usage
    // error.
    for (const QString& arg : args) {
        if (arg == "--json")
            json = true;
        else
            return cli.usageError(QStringLiteral("list: unexpected argument: %1").arg(arg));
    }
    TJobCatalogue& all = cli.catalogue();
    if (json) {
        QJsonArray rows;
        for (int i = 0; i < all.count(); ++i)
            rows.append(JobSummaryJson(*all.at(i)));
        cli.out << QJsonDocument(rows).toJson(QJsonDocument::Indented);
        return TCliContext::kOk;
    }
    if (all.count() == 0) {
        cli.out << "No backup jobs.\n";
        return TCliContext::kOk;
    }
    printTable(cli.out, all);
    return TCliContext::kOk;
}

int RunShowCommand(TCliContext& cli, const QStringList& args)
{
    bool json = false;
    QString name;
    // The first bare word is the job name; a second bare word, or any unknown option, ends in a
    // usage error.
    for (const QString& arg : args) {
        if (arg == "--json")
            json = true;
        else if (name.isEmpty() && !arg.startsWith("--"))
            name = arg;
        else
            return cli.usageError(QStringLiteral("show: unexpected argument: %1").arg(arg));
    }
    if (name.isEmpty())
        return cli.usageError(QStringLiteral("show: a job name is required"));
    const TJob* job = cli.catalogue().findByName(name);
    if (!job)
        return cli.jobNotFound(name);
    const QJsonObject details = JobDetailsJson(*job);
    if (json)
        cli.out << QJsonDocument(details).toJson(QJsonDocument::Indented);
    else
        PrintRecord(cli.out, details);
    return TCliContext::kOk;
}
