/*
 * Tests the two question dialogs, CONFIRMBOX and OKCANCELBOX. Their static ask shows a modal
 * dialog with the question and returns 1 for OK and 0 for Cancel or closing. Under ScriptedSeams,
 * showing the dialog calls the handler given to ui.modal.expect, which acts on the dialog, and ask
 * returns the handler's value. layout builds a box directly to check names, captions, text format
 * and placement.
 */
#include "controls/questionbox.h"
#include "foundation/testing/scripted.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

class TstQuestionBox : public QObject
{
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void layout();
};

void TstQuestionBox::answers_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("press"); // button to click, empty to close the dialog
    QTest::addColumn<int>("result");
    // Each row gives which box is asked, the button pressed by object name (empty means reject),
    // and the value ask must return.
    QTest::newRow("ok") << false << "OK" << 1;
    QTest::newRow("cancel") << false << "CANCEL" << 0;
    QTest::newRow("closed") << false << "" << 0;
    QTest::newRow("confirm ok") << true << "OK" << 1;
    QTest::newRow("confirm cancel") << true << "CANCEL" << 0;
}

void TstQuestionBox::answers()
{
    QFETCH(bool, confirm);
    QFETCH(QString, press);
    QFETCH(int, result);
    ScriptedSeams ui;
    QString shownText;
    // The handler records the label text, then clicks or rejects, and returns the dialog's result
    // afterwards as the answer.
    ui.modal.expect([&](QDialog *d) {
        shownText = d->findChild<QLabel *>(QStringLiteral("MASSAGE"))->text();
        if (press.isEmpty())
            d->reject();
        else
            d->findChild<QPushButton *>(press)->click();
        return d->result();
    });
    const QString question = QStringLiteral("คุณต้องการลบข้อมูลนี้หรือไม่?");
    QWidget owner;
    const int got = confirm ? CONFIRMBOX::ask(&owner, question) : OKCANCELBOX::ask(&owner, question);
    QCOMPARE(got, result);
    QCOMPARE(shownText, question);
    // Exactly one modal dialog was shown, and it was of the kind asked.
    QCOMPARE(ui.modal.shownClasses,
             QStringList{confirm ? QStringLiteral("CONFIRMBOX") : QStringLiteral("OKCANCELBOX")});
    QVERIFY(owner.findChildren<QDialog *>().isEmpty()); // destroyed after use
}

void TstQuestionBox::layout()
{
    CONFIRMBOX box(nullptr, QStringLiteral("<b>ยกเลิก</b> รายการ?"));
    QCOMPARE(box.objectName(), QStringLiteral("CONFIRMBOX"));
    QCOMPARE(box.windowTitle(), QStringLiteral("กรุณาเลือกรายการที่ท่านต้องการ"));
    QVERIFY(box.isModal());
    auto *message = box.findChild<QLabel *>(QStringLiteral("MASSAGE"));
    auto *ok = box.findChild<QPushButton *>(QStringLiteral("OK"));
    auto *cancel = box.findChild<QPushButton *>(QStringLiteral("CANCEL"));
    QVERIFY(message && ok && cancel);
    QCOMPARE(ok->text(), QStringLiteral("ตกลง"));
    QCOMPARE(cancel->text(), QStringLiteral("ยกเลิก"));
    QCOMPARE(message->textFormat(), Qt::PlainText); // the question is shown as written
    QCOMPARE(box.question(), QStringLiteral("<b>ยกเลิก</b> รายการ?"));
    // Laid out left to right, the buttons below the question, all inside the box.
    QVERIFY(ok->geometry().right() < cancel->geometry().left());
    QVERIFY(message->geometry().bottom() < ok->geometry().top());
    QVERIFY(box.rect().contains(cancel->geometry()));
    QVERIFY(box.rect().contains(message->geometry()));
}

QTEST_MAIN(TstQuestionBox)
#include "tst_questionbox.moc"
