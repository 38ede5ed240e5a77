/*
 * Tests the lookup dialog FORM_FIND1: its widgets and colours, scripted ways of picking or not
 * picking a row from its list, and how clearing and refilling resets the list's tracked row.
 * fill() loads three departments, and play() turns a space-separated script into keys, clicks and
 * button presses on the LISTITEM list. In paths() the dialog runs through Show(), and
 * ui.modal.expect receives it open, plays the script and closes it if it is still open. The test
 * then checks RESULT(), the row read back and the error boxes shown.
 */
#include "testmain.h"

#include "controls/dialogunits.h"
#include "controls/form_find1.h"
#include "foundation/testing/scripted.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Fills a lookup as the entry forms do: a key column and a name column.
void fill(FORM_FIND1 &d)
{
    d.CREATECOLUMN(QVariantList{QVariantList{"dep_id", 6, "รหัสหน่วยงาน"},
                                QVariantList{"dep_name", 30, "ชื่อหน่วยงาน"}});
    d.APPENDSET2(RowSet{Row{"01000", "คณะวิทยาศาสตร์"}, Row{"02000", "คณะวิศวกรรมศาสตร์"},
                        Row{"03000", "คณะเกษตรศาสตร์"}});
}

// Rows in scripts count from 1. Row 0 means a point three pixels above the viewport's bottom,
// below the three filled rows, which the table shows takes no row.
QPoint rowPoint(QZ_LISTVIEW *list, int row)
{
    if (row == 0)
        return QPoint(20, list->viewport()->height() - 3);
    // The centre of column 1 in that model row.
    return list->visualRect(list->model()->index(row - 1, 1)).center();
}

// Plays the steps on the open dialog, as a person would.
void play(FORM_FIND1 *d, const QString &script)
{
    QZ_LISTVIEW *list = d->findChild<QZ_LISTVIEW *>(QStringLiteral("LISTITEM"));
    for (const QString &step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!d->isVisible())
            return;
        const QString op = step.section(QLatin1Char(':'), 0, 0);
        // arg is the number after the colon, or 0 when there is none.
        const int arg = step.section(QLatin1Char(':'), 1, 1).toInt();
        if (op == QLatin1String("down"))
            QTest::keyClick(list, Qt::Key_Down);
        else if (op == QLatin1String("up"))
            QTest::keyClick(list, Qt::Key_Up);
        else if (op == QLatin1String("pgdn"))
            QTest::keyClick(list, Qt::Key_PageDown);
        else if (op == QLatin1String("enter"))
            QTest::keyClick(list, Qt::Key_Return);
        else if (op == QLatin1String("esc"))
            QTest::keyClick(list, Qt::Key_Escape);
        else if (op == QLatin1String("click"))
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowPoint(list, arg));
        else if (op == QLatin1String("dclick")) {
            // As a person does it: press and release, then the double click.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowPoint(list, arg));
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowPoint(list, arg));
        }
        else if (op == QLatin1String("ok"))
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("OK")), Qt::LeftButton);
        else if (op == QLatin1String("cancel"))
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("CANCEL")), Qt::LeftButton);
        else if (op == QLatin1String("closebox"))
            d->close();
        else
            QFAIL(qPrintable(QStringLiteral("bad step ") + step));
    }
}

} // namespace

class TstFind1 : public QObject
{
    Q_OBJECT
private slots:
    void layout();
    void paths_data();
    void paths();
    void clearDataResetsTracking();
};

void TstFind1::layout()
{
    FORM_FIND1 d;
    QCOMPARE(d.objectName(), QStringLiteral("FORM_FIND1"));
    QCOMPARE(d.windowTitle(), QStringLiteral("รายการข้อมูลที่ค้นหา"));
    auto *ok = d.findChild<QPushButton *>(QStringLiteral("OK"));
    auto *cancel = d.findChild<QPushButton *>(QStringLiteral("CANCEL"));
    auto *stt = d.findChild<QLineEdit *>(QStringLiteral("STT"));
    auto *list = d.findChild<QZ_LISTVIEW *>(QStringLiteral("LISTITEM"));
    QVERIFY(ok && cancel && stt && list);
    QCOMPARE(ok->text(), QStringLiteral("ตกลง"));
    QCOMPARE(cancel->text(), QStringLiteral("ยกเลิก"));
    QVERIFY(ok->isDefault());
    QVERIFY(stt->isHidden());
    QCOMPARE(stt->maxLength(), 1);
    QVERIFY(list->showGrid());
    QCOMPARE(list->font().family(), thaiFormFamily());
    QCOMPARE(d.palette().color(QPalette::Window), QColor(230, 245, 255));
    // The layout keeps the proportions of its dialog units.
    QVERIFY(list->geometry().bottom() < ok->geometry().top());
    QVERIFY(ok->geometry().right() < cancel->geometry().left());
    QVERIFY(d.rect().contains(cancel->geometry()));
    // Before any data, RESULT() is "0" and the list tracks no row.
    QCOMPARE(d.RESULT(), QStringLiteral("0"));
    QCOMPARE(list->ITEMNO(), 0);
}

// takenRow is the 1-based row expected from READDATA. The first Down tracks row 1, and Down stops
// at the last row, so four Downs still take row 3. After a page down, or a double click below the
// rows, there is nothing to take: OK then shows a box, the dialog stays open, and a later pick
// still works. Cancel, Escape and the close box return "0" with no box.
void TstFind1::paths_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("takenRow");   // 0: nothing taken
    QTest::addColumn<int>("boxes");      // "ท่านยังไม่ได้เลือกรายการ" boxes
    QTest::addColumn<bool>("stillOpen");
    QTest::newRow("down enter takes row 1") << "down enter" << "1" << 1 << 0 << false;
    QTest::newRow("down down up ok takes row 1") << "down down up ok" << "1" << 1 << 0 << false;
    QTest::newRow("down x3 enter takes row 3") << "down down down down enter" << "1" << 3 << 0 << false;
    QTest::newRow("ok at once: box, stays open") << "ok" << "0" << 0 << 1 << true;
    QTest::newRow("enter at once: box, stays open") << "enter" << "0" << 0 << 1 << true;
    QTest::newRow("page down then ok: box") << "down pgdn ok" << "0" << 0 << 1 << true;
    QTest::newRow("single click tracks, ok takes it") << "click:2 ok" << "1" << 2 << 0 << false;
    QTest::newRow("double click takes row 2") << "dclick:2" << "1" << 2 << 0 << false;
    QTest::newRow("double click below rows: box") << "dclick:0" << "0" << 0 << 1 << true;
    QTest::newRow("box, then pick again") << "ok down down enter" << "1" << 2 << 1 << false;
    QTest::newRow("cancel") << "down cancel" << "0" << 0 << 0 << false;
    QTest::newRow("esc") << "down esc" << "0" << 0 << 0 << false;
    QTest::newRow("close box") << "down closebox" << "0" << 0 << 0 << false;
}

void TstFind1::paths()
{
    QFETCH(QString, script);
    QFETCH(QString, result);
    QFETCH(int, takenRow);
    QFETCH(int, boxes);
    QFETCH(bool, stillOpen);
    ScriptedSeams ui;
    bool openAfterScript = false;
    ui.modal.expect([&](QDialog *dlg) {
        auto *d = qobject_cast<FORM_FIND1 *>(dlg);
        d->show();
        // -1 is neither Accepted nor Rejected, so a dialog that never shows fails the code check.
        if (!QTest::qWaitForWindowExposed(d))
            return -1;
        // Keys are sent to the list, so it takes focus first.
        d->findChild<QZ_LISTVIEW *>(QStringLiteral("LISTITEM"))->setFocus();
        play(d, script);
        openAfterScript = d->isVisible();
        // close() ends the modal run so that Show() can return.
        if (openAfterScript)
            d->close();
        return d->result();
    });
    FORM_FIND1 d;
    fill(d);
    const int code = d.Show();
    QCOMPARE(ui.modal.shownClasses, QStringList{QStringLiteral("FORM_FIND1")});
    QCOMPARE(openAfterScript, stillOpen);
    QCOMPARE(d.RESULT(), result);
    // RESULT() is the string "1" or "0", and Show() returns Accepted only for "1".
    QCOMPARE(code, result == QLatin1String("1") ? int(QDialog::Accepted) : int(QDialog::Rejected));
    const QList<Row> rows{Row{"01000", "คณะวิทยาศาสตร์"}, Row{"02000", "คณะวิศวกรรมศาสตร์"},
                          Row{"03000", "คณะเกษตรศาสตร์"}};
    if (takenRow) {
        // READDATA() returns the whole taken row and GETDATA() its first column, the key.
        QCOMPARE(d.READDATA(), rows.at(takenRow - 1));
        QCOMPARE(d.GETDATA(), rows.at(takenRow - 1).first());
    } else {
        // With nothing taken, READDATA is an empty Row and GETDATA an empty string.
        QCOMPARE(d.READDATA(), Row());
        QCOMPARE(d.GETDATA(), QVariant(QString()));
    }
    QCOMPARE(ui.boxes.shown.size(), boxes);
    for (const auto &b : ui.boxes.shown) {
        QCOMPARE(b.kind, seam::BoxKind::Error);
        QCOMPARE(b.text, QStringLiteral("ท่านยังไม่ได้เลือกรายการ"));
        QCOMPARE(b.ownerName, QStringLiteral("FORM_FIND1"));
    }
}

void TstFind1::clearDataResetsTracking()
{
    ScriptedSeams ui;
    FORM_FIND1 d;
    fill(d);
    auto *list = d.findChild<QZ_LISTVIEW *>(QStringLiteral("LISTITEM"));
    // Row 3 is tracked before clearing so that the reset to 0 shows.
    list->ITEMNO(3);
    d.CLEARDATA();
    QCOMPARE(list->ITEMCOUNT(), 0);
    QCOMPARE(list->ITEMNO(), 0);
    // APPEND takes name/value pairs and places each value under its named column, so the name
    // given first still lands second. APPENDSET takes its values in column order.
    d.APPEND(QVariantList{QVariantList{"dep_name", "ชื่อ"}, QVariantList{"dep_id", "09000"}});
    d.APPENDSET(QVariantList{"10000", "สิบ"});
    QCOMPARE(list->READDATA(1), (Row{"09000", "ชื่อ"}));
    QCOMPARE(list->ITEMCOUNT(), 2);
    // An OK with the tracked row beyond the rows takes nothing.
    list->ITEMNO(5);
    d.OK();
    QCOMPARE(d.RESULT(), QStringLiteral("0"));
    // The box text is the list's own noRowText().
    QCOMPARE(ui.boxes.texts(), QStringList{QZ_LISTVIEW::noRowText()});
}

CONTROLS_TEST(TstFind1)
#include "tst_find1.moc"
