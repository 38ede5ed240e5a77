/*
 * Builds the modal OK/Cancel question dialog and CONFIRMBOX, which differs from it only in object
 * name. The constructor sizes a white message label and two buttons from the dialog font's
 * metrics, then fixes the window to its layout. OK ends the dialog with 1 and CANCEL with 0. Each
 * static ask creates a box on the stack, runs it through seam::showModal and returns the result,
 * so the box is destroyed before ask returns.
 */
#include "controls/questionbox.h"

#include "foundation/seams.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Box must be constructible from (owner, question); the box lives only for the length of the modal
// run.
template<class Box>
int askWith(QWidget *owner, const QString &question)
{
    Box box(owner, question);
    return seam::showModal(&box);
}

} // namespace

OKCANCELBOX::OKCANCELBOX(QWidget *owner, const QString &question)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("OKCANCELBOX"));
    setWindowTitle(QStringLiteral("กรุณาเลือกรายการที่ท่านต้องการ"));
    setModal(true);

    // A message area over two buttons, laid out for the real font: about 46
    // average characters across, room for two lines of text.
    const QFontMetrics fm(font());
    const int chars = fm.averageCharWidth();

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("MASSAGE"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    // At least 46 average characters wide, and two lines plus 8 pixels tall. With a 7-pixel
    // average character, that is at least 322 pixels across.
    m_message->setMinimumSize(46 * chars, 2 * fm.lineSpacing() + 8);
    m_message->setMargin(4);
    m_message->setAutoFillBackground(true);
    QPalette pal = m_message->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    m_message->setPalette(pal);
    m_message->setText(question);

    auto *ok = new QPushButton(QStringLiteral("ตกลง"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("ยกเลิก"), this);
    cancel->setObjectName(QStringLiteral("CANCEL"));
    // Each button is at least 13 average characters wide, so 91 pixels with a 7-pixel average.
    for (QPushButton *b : {ok, cancel})
        b->setMinimumWidth(13 * chars);

    auto *buttons = new QHBoxLayout;
    // Stretches of 1, 2 and 1 centre the pair, with twice as much room between the buttons as at
    // either side.
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addStretch(2);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_message, 1);
    layout->addLayout(buttons);
    // SetFixedSize pins the window to the layout's size hint, so the user cannot resize it.
    // Calling activate at once gives the dialog that size before it is shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->activate();

    connect(ok, &QPushButton::clicked, this, &OKCANCELBOX::OK);
    connect(cancel, &QPushButton::clicked, this, &OKCANCELBOX::CANCEL);
}

int OKCANCELBOX::ask(QWidget *owner, const QString &question)
{
    return askWith<OKCANCELBOX>(owner, question);
}

QString OKCANCELBOX::question() const
{
    return m_message->text();
}

void OKCANCELBOX::OK()
{
    // A close by Esc or the close box goes through reject, which also gives 0, matching CANCEL.
    done(1);
}

void OKCANCELBOX::CANCEL()
{
    done(0);
}

CONFIRMBOX::CONFIRMBOX(QWidget *owner, const QString &question)
    : OKCANCELBOX(owner, question)
{
    setObjectName(QStringLiteral("CONFIRMBOX"));
}

int CONFIRMBOX::ask(QWidget *owner, const QString &question)
{
    return askWith<CONFIRMBOX>(owner, question);
}
