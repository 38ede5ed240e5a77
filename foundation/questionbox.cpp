/*
 * Builds a fixed-size OK/Cancel question dialog laid out in dialog units taken from its font, and
 * shows it through seam::showModal. ask() builds the box on the stack and answers what that call
 * returns: done(1) for OK or done(0) for Cancel. CONFIRMBOX is the same box under another object
 * name.
 */
#include "foundation/questionbox.h"

#include "foundation/seams.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

namespace {

// Dialog units of the layout: a quarter of the font's average character
// width across, an eighth of its height down.
struct Units
{
    explicit Units(const QFont &font)
    {
        const QFontMetrics fm(font);
        const int letters = fm.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        // Example: a 52-letter string 312 pixels wide gives 312 / 26 = 12 and (12 + 1) / 2 = 6
        // pixels per unit, so rect() turns an x of 4 into (24 + 2) / 4 = 6 pixels.
        baseX = std::max(1, (letters / 26 + 1) / 2);
        baseY = std::max(1, fm.height());
    }
    QRect rect(int x, int y, int w, int h) const
    {
        // Each coordinate is rounded to the nearest pixel: +2 before dividing by 4, +4 before
        // dividing by 8.
        return QRect((x * baseX + 2) / 4, (y * baseY + 4) / 8, (w * baseX + 2) / 4, (h * baseY + 4) / 8);
    }
    int baseX, baseY;
};

template<class Box>
int askWith(QWidget *owner, const QString &question)
{
    // The box lives only for this call; the modal seam's answer is returned as it is.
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

    const Units du(font());
    // The size is worked out once, from the font at construction, and fixed so the box cannot be
    // resized.
    setFixedSize(du.rect(0, 0, 204, 63).size());

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("MASSAGE"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    // Plain text, so a question holding markup characters is shown as written.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setGeometry(du.rect(8, 7, 185, 34));
    m_message->setAutoFillBackground(true);
    QPalette pal = m_message->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    m_message->setPalette(pal);
    m_message->setText(question);

    auto *ok = new QPushButton(QStringLiteral("ตกลง"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setGeometry(du.rect(20, 43, 53, 12));
    // As the default button, OK is what Enter chooses.
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("ยกเลิก"), this);
    cancel->setObjectName(QStringLiteral("CANCEL"));
    cancel->setGeometry(du.rect(120, 43, 53, 12));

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
    done(1);
}

void OKCANCELBOX::CANCEL()
{
    done(0);
}

CONFIRMBOX::CONFIRMBOX(QWidget *owner, const QString &question)
    : OKCANCELBOX(owner, question)
{
    // Only the object name differs; the layout and answers are those of OKCANCELBOX.
    setObjectName(QStringLiteral("CONFIRMBOX"));
}

int CONFIRMBOX::ask(QWidget *owner, const QString &question)
{
    return askWith<CONFIRMBOX>(owner, question);
}
