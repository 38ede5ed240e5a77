// Saves a filled workbook again and again until it is killed, for the test
// of what a save cut off by a kill leaves behind:
//     xlsx_save_helper <template.xlsx> <working copy.xlsx>
#include "reports/common/spreadsheetcomponent.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: xlsx_save_helper <template> <working copy>\n");
        return 2;
    }
    try {
        SpreadsheetComponent sheet;
        sheet.FILEOPEN(args[1], args[2], QStringLiteral("Sheet1"), false);
        // Large enough that a save takes a while: most of the time a
        // temporary file of it lies beside the working copy.
        for (int r = 20; r < 100020; ++r) {
            sheet.setText(r, 1, QStringLiteral("แถวที่ %1 ของรายงาน").arg(r));
            for (int c = 2; c <= 12; ++c)
                sheet.setNumber(r, c, r * 0.25 + c);
        }
        for (;;)
            if (!sheet.SETVISIBLE(false))
                return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
