/*
 * Supplies the on-screen versions of the seam's message-box and modal-dialog interfaces.
 * WidgetBoxes sends its four calls through run, which builds the box with newMessageBox, runs it
 * with exec and deletes it on return. yesNo is true only when exec reports Yes. WidgetModal runs
 * the dialog's own exec loop. installWidgetSeams registers one static instance of each as the
 * defaults.
 */
#include "controls/messagebox.h"

#include "controls/titlebar.h"

#include <QAbstractButton>
#include <QDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <algorithm>
#include <memory>

namespace seam {
namespace {

class WidgetBoxes final : public Boxes
{
public:
    void error(QWidget *owner, const QString &text, const QString &caption) override
    { run(owner, BoxKind::Error, text, caption); }
    void information(QWidget *owner, const QString &text, const QString &caption) override
    { run(owner, BoxKind::Information, text, caption); }
    void warning(QWidget *owner, const QString &text, const QString &caption) override
    { run(owner, BoxKind::Warning, text, caption); }
    bool yesNo(QWidget *owner, const QString &text, const QString &caption) override
    { return run(owner, BoxKind::YesNo, text, caption) == QMessageBox::Yes; }

private:
    // The unique_ptr deletes the box as soon as exec returns, whatever button ended it; the caller
    // gets the exec code.
    static int run(QWidget *owner, BoxKind kind, const QString &text, const QString &caption)
    {
        const std::unique_ptr<QMessageBox> box(newMessageBox(owner, kind, text, caption));
        return box->exec();
    }
};

class WidgetModal final : public Modal
{
public:
    int showModal(QDialog *dialog) override { return dialog->exec(); }
};

} // namespace

// button() returns null for a standard button the box lacks, so a box with only OK keeps just that
// one renamed.
void thaiButtonTexts(QMessageBox *box)
{
    const struct
    {
        QMessageBox::StandardButton button;
        const char *text;
    } texts[] = {{QMessageBox::Ok, "ตกลง"}, {QMessageBox::Cancel, "ยกเลิก"},
                 {QMessageBox::Yes, "ใช่"}, {QMessageBox::No, "ไม่ใช่"}};
    for (const auto &t : texts)
        if (QAbstractButton *b = box->button(t.button))
            b->setText(QString::fromUtf8(t.text));
}

QMessageBox *newMessageBox(QWidget *owner, BoxKind kind, const QString &text, const QString &caption)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (kind) {
    case BoxKind::Error: icon = QMessageBox::Critical; break;
    case BoxKind::Information: icon = QMessageBox::Information; break;
    case BoxKind::Warning: icon = QMessageBox::Warning; break;
    case BoxKind::YesNo:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    }
    // An empty caption falls back to programTitle(). The box is parented to owner, but
    // newMessageBox's callers own and delete it.
    auto *box = new QMessageBox(icon, caption.isEmpty() ? programTitle() : caption, text, buttons, owner);
    box->setObjectName(QStringLiteral("MESSAGEBOX"));
    // For YesNo the default is No, so Enter alone answers no.
    box->setDefaultButton(kind == BoxKind::YesNo ? QMessageBox::No : QMessageBox::Ok);
    thaiButtonTexts(box);
    // Qt leaves room for little more than the title's text; the title bar's
    // icon and buttons take more.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout())) {
        const QMargins m = grid->contentsMargins();
        // The spacer takes a new bottom row across every column. Its width is the title bar's
        // width less the side margins, never below 0. For example, a 400-pixel title bar with
        // margins of 11 and 11 gives a 378-pixel spacer, which forces the box that wide.
        grid->addItem(new QSpacerItem(std::max(0, titleBarWidth(box) - m.left() - m.right()), 0, QSizePolicy::Fixed,
                                      QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}

void installWidgetSeams()
{
    // Static, so the pointers given to setDefault stay valid for the rest of the program.
    static WidgetBoxes boxes;
    static WidgetModal modal;
    setDefault(&boxes);
    setDefault(&modal);
}

} // namespace seam
