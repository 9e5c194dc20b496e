#pragma once
// The row of a dialog's confirming and cancelling buttons, in the order and places the desktop gives
// such rows. The dialog keeps its own buttons (names, texts, default, what a click does).
class QDialogButtonBox;
class QPushButton;
class QWidget;

QDialogButtonBox* DialogButtons(QWidget* parent, QPushButton* accept, QPushButton* reject);
