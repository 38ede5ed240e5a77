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

} // namespace longnames
