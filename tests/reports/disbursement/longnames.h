#pragma once
// A plan whose names wrap to many lines, added to the fixture year
// (reportfixture.h): department 20004 "งานการเงิน" with the fixture's main
// activity 10101010 (project 01010) and `count` sub-activities in the six
// budget types 1 to 6 of its group, so that the expense-category layout has
// up to six groups. Each main activity <type>0101010 is named in 140
// characters that begin with the word GA<type> and end with GZ<type>.
// Sub-activity n (from 20) has the id <type>0101010<n><category>, type 1 + n
// % 6, and a name of n % 6 long Thai phrases between blanks, or for n % 6 ==
// 0 one run of 200 Thai characters without a blank, followed by the word
// Z<n>.
//
// addNameKinds instead names the sub-activities from 20 on after
// nameKinds(): names of other kinds, which break in other ways.
#include <QString>
#include <QStringList>

class FixtureYear;
namespace budgetdb {
class TestDb;
}

namespace longnames {

constexpr int kFirstRow = 20;
inline const QString kDepartment = QStringLiteral("20004");
// The main activity of sub-activity 20 (type 3): the page of any main
// activity of types 1 to 6 lists all of them.
inline const QString kMainActivity = QStringLiteral("30101010");

// The name of main activity <type>0101010 (140 characters).
QString mainActivityName(int type);
// The name of sub-activity n.
QString subActivityName(int n);

// Adds the department, the main activities' names and the sub-activities
// kFirstRow to kFirstRow + count - 1 to the year; false with *error set
// when a statement fails.
bool addPlan(FixtureYear &year, int count, QString *error);

// Names of several kinds: a Thai run of 200 characters without a blank; a
// run of Latin letters and digits without a break; English words and Thai
// words with blanks, hyphens and brackets; tabs, line ends and runs of
// blanks between words (which HTML shows as one blank); a short name;
// characters outside Windows-874 and characters that HTML escapes; four
// and five long phrases.
QStringList nameKinds();
bool addNameKinds(FixtureYear &year, QString *error);

// A plan of the demo year (budgetdb::TestDb::Demo) whose rows wrap in
// other ways: department 20004 gets `count` sub-activities i = 0, 1, ...
// under main activities <t>0110101 (t = 1 + i % 6, each named "GA<t> ",
// 140 characters and " GZ<t>"), ids <t>0110101<10 + i / 6><category>,
// each named "Y<i> งานย่อยที่ <i>" with i % 5 long phrases after it (for
// i % 5 == 4 "Y<i> " and a run of 200 characters without a blank instead)
// and " Z<i>", and every other one an output of two lines. With
// `firstChars`, sub-activity 0 is named "Y0", long phrases between blanks
// up to `firstChars` characters in all, and " Z0". The page of main
// activity 40110101 lists them with the demo year's own sub-activity of
// the department.
inline const QString kDemoMainActivity = QStringLiteral("40110101");
bool addDemoPlan(const budgetdb::TestDb &db, int count, int firstChars, QString *error);

} // namespace longnames
