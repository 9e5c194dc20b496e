/*
 * Puts the dialog's own accept and reject buttons into a new button box, owned by `parent`, which
 * places them in the desktop's order.
 */
#include "ui/widgets/DialogButtons.h"

#include <QDialogButtonBox>
#include <QPushButton>

QDialogButtonBox* DialogButtons(QWidget* parent, QPushButton* accept, QPushButton* reject)
{
    auto* box = new QDialogButtonBox(parent);
    box->addButton(accept, QDialogButtonBox::AcceptRole);
    box->addButton(reject, QDialogButtonBox::RejectRole);
    return box;
}
