/*
 * Builds the login dialog and checks what is typed against either the administrator hash in the
 * shared state or the Operator row of the user code. OK trims both edits and picks the
 * administrator or the operator check. Only on success does it write the user items and then the
 * read-only flag into the shared state and accept; every failure shows an error box and leaves the
 * dialog open. The operator check can also rewrite a plain-text password as its hash through
 * replacePlainTextPassword, which first asks passwordColumnWidth whether the column can hold it.
 */
#include "shell/form_enterpassword.h"

#include "controls/designlayout.h"
#include "controls/dialogunits.h"
#include "foundation/dbaccess/db_keld1.h"
#include "foundation/dbaccess/dialect.h"
#include "foundation/passwordhash.h"
#include "foundation/seams.h"
#include "foundation/sqltext.h"
#include "shell/formstyle.h"
#include "shell/icons.h"
#include "shell/sharedstate.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kWrongLogin = QStringLiteral("รหัสผู้ใช้ หรือ รหัสผ่าน ไม่ถูกต้อง!");
const QString kNoDatabase = QStringLiteral("ไม่สามารถติดต่อฐานข้อมูลได้!");
const QString kAdministrator = QStringLiteral("00000");

// Fifty asterisks: the rights text given to the administrator and to an operator whose user_right
// is "@".
QString allRights() { return QString(50, QLatin1Char('*')); }

} // namespace

// Places the widgets in dialog units of the Thai form font, so positions scale with that font;
// fitToFont adjusts the dialog once all children exist, and POSTINIT starts it with empty edits
// and no login.
FORM_ENTERPASSWORD::FORM_ENTERPASSWORD(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FORM_ENTERPASSWORD"));
    setWindowTitle(QStringLiteral("บันทึกรหัสผู้ใช้ และรหัสผ่าน"));
    setWindowIcon(ICON_ORBE32());
    const QFont font = thaiFormFont();
    setFont(font);
    shell::setBackground(this, QColor(128, 255, 255));
    const DialogUnits du(font);
    setFixedSize(du.size(151, 26));

    auto *label1 = new QLabel(QStringLiteral("รหัสผู้ใช้"), this);
    label1->setObjectName(QStringLiteral("FIXEDTEXT1"));
    label1->setGeometry(du.rect(15, 2, 35, 9));
    auto *label2 = new QLabel(QStringLiteral("รหัสผ่าน"), this);
    label2->setObjectName(QStringLiteral("FIXEDTEXT2"));
    label2->setGeometry(du.rect(14, 15, 35, 8));

    // The edits draw their text in the classic palette's colour 4 (dark red).
    const QColor editText(128, 0, 0);
    m_userId = new QLineEdit(this);
    m_userId->setObjectName(QStringLiteral("USER_ID"));
    // Five characters, the length of the administrator code kAdministrator.
    m_userId->setMaxLength(5);
    m_userId->setGeometry(du.rect(50, 2, 50, 11));
    shell::setTextColour(m_userId, editText);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("PASSWORD"));
    m_password->setMaxLength(10);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setGeometry(du.rect(50, 13, 50, 11));
    shell::setTextColour(m_password, editText);

    auto *ok = new QPushButton(QStringLiteral("ตกลง"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setGeometry(du.rect(106, 2, 30, 11));
    // OK is the default button and Cancel is not auto-default, so Enter in either edit runs OK
    // rather than Cancel.
    ok->setDefault(true);
    ok->setAutoDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("ยกเลิก"), this);
    cancel->setObjectName(QStringLiteral("CANCEL"));
    cancel->setGeometry(du.rect(106, 13, 30, 10));
    cancel->setAutoDefault(false);

    connect(ok, &QPushButton::clicked, this, &FORM_ENTERPASSWORD::OK);
    connect(cancel, &QPushButton::clicked, this, &FORM_ENTERPASSWORD::CANCEL);

    fitToFont(this, du);
    POSTINIT();
}

// Resets to the not-logged-in state with empty edits; the constructor calls it last.
void FORM_ENTERPASSWORD::POSTINIT()
{
    USER_OK = false;
    m_userId->clear();
    m_password->clear();
}

QString FORM_ENTERPASSWORD::USER_ID() const { return m_userId->text(); }
QString FORM_ENTERPASSWORD::PASSWORD() const { return m_password->text(); }

void FORM_ENTERPASSWORD::OK()
{
    // A blank user code does nothing: no box, no check, and the dialog stays open.
    const QString userId = USER_ID().trimmed();
    if (userId.isEmpty())
        return;
    // Blanks around the password are dropped too, so a password typed with leading or trailing
    // spaces checks the same as one without them.
    const QString password = PASSWORD().trimmed();
    // Only the trimmed code compared in upper case with "00000" takes the administrator path;
    // every other code goes to Operator through dbaccess::typedCode.
    const bool success = userId.toUpper() == kAdministrator ? checkAdministrator(password)
                                                            : checkOperator(dbaccess::typedCode(userId), password);
    if (!success) {
        // The same box follows a wrong code, a wrong password, a missing administrator hash and a
        // failed select (after that select's own box).
        seam::errorBox(this, kWrongLogin);
        return;
    }
    SharedState &g = shell::state();
    // Must run after the check, which is what sets gcUserId, so the rule sees the user who has
    // just logged in together with the current budget year.
    g.glYearReadOnly = shell::yearReadOnlyRule(g.gcBudgetYear, g.gcUserId);
    USER_OK = true;
    accept();
}

// Only a matching password writes the administrator's code, name and full rights; a wrong one
// leaves the user items as they were.
bool FORM_ENTERPASSWORD::checkAdministrator(const QString &password)
{
    const QString &hash = shell::state().adminPasswordHash;
    if (hash.isEmpty())
        return passwordhash::verifyNone(password); // no administrator password: nobody
    if (!passwordhash::verify(password, hash))
        return false;
    SharedState &g = shell::state();
    g.gcUserId = kAdministrator;
    g.gcUserName = QStringLiteral("Administrator");
    g.gcUserRight = allRights();
    return true;
}

// Reads the first row whose upper-cased user_id equals the code and verifies the password against
// its user_password, either as a hash or, for an old row, as plain text. Paths that find no usable
// row still call verifyNone, so they cost about as much time as a wrong password. On success
// gcUserId is the code as stored in the row, not as typed.
bool FORM_ENTERPASSWORD::checkOperator(const QString &userId, const QString &password)
{
    DB_MIS1 db;
    // User codes are compared in upper case on both sides: the few rows of
    // Operator may hold codes stored in another case before.
    const int result = db.SQLSELECT(QStringLiteral("select * from Operator where upper(user_id)=")
                                    + QZ_SQLSTRING(userId));
    if (result < 0) {
        // The select failed (no database, no table): say so before the
        // wrong-login box. A select that finds no row is just a wrong code.
        seam::errorBox(this, kNoDatabase);
        return false;
    }
    if (result == 0 || db.ROWSCOUNT(0) <= 0)
        return passwordhash::verifyNone(password); // as slow as a wrong password
    // Only row 0 is read, so with several codes that differ only in case, the first row the
    // database returns wins.
    const QString stored = db.FIELDVALUE(0, 0, QStringLiteral("user_password")).toString();
    const QString storedId = db.FIELDVALUE(0, 0, QStringLiteral("user_id")).toString();
    const QString name = db.FIELDVALUE(0, 0, QStringLiteral("user_name")).toString().trimmed();
    const QString right = db.FIELDVALUE(0, 0, QStringLiteral("user_right")).toString().trimmed();
    if (passwordhash::isPlainText(stored)) {
        // A row of a table brought from an earlier system holds the
        // password as plain text; once it matches, its hash replaces it.
        if (!passwordhash::matchesPlainText(password, stored))
            return passwordhash::verifyNone(password);
        // The result is ignored: whether or not the hash could be written, the login succeeds with
        // the matched plain text.
        shell::replacePlainTextPassword(db, storedId, stored, password);
    } else if (!passwordhash::verify(password, stored.trimmed())) {
        return false;
    }
    SharedState &g = shell::state();
    g.gcUserId = storedId;
    g.gcUserName = name;
    // A right of "@" expands to allRights(); any other text, even an empty one, is kept as stored
    // after trimming.
    g.gcUserRight = right == QLatin1String("@") ? allRights() : right;
    return true;
}

// Asks the catalogue for the declared length of user_password, with one query per dialect.
// Example: a varchar(100) column gives 100; a PostgreSQL text column reads a null length and gives
// 0; SQL Server's varchar(max) reads -1 and also gives 0. Anything but exactly one result row
// gives -1.
int shell::passwordColumnWidth(DbComponent &db)
{
    // The column of the table that "Operator" names for this connection.
    QString sql;
    switch (db.dialect()) {
    case dbconn::Dialect::SQLite:
        return 0; // SQLite keeps a text whole whatever the declared width
    case dbconn::Dialect::PostgreSQL:
        // Resolves 'operator' through to_regclass, so the table found is the one the search path
        // would use, and the schema join keeps a same-named table in another schema from being
        // counted.
        sql = QStringLiteral("select c.character_maximum_length from information_schema.columns c"
                             " join pg_catalog.pg_class k on k.relname = c.table_name"
                             " join pg_catalog.pg_namespace n on n.oid = k.relnamespace and n.nspname = c.table_schema"
                             " where k.oid = to_regclass('operator') and c.column_name = 'user_password'");
        break;
    case dbconn::Dialect::SqlServer:
        sql = QStringLiteral("select character_maximum_length from information_schema.columns"
                             " where table_schema = schema_name() and table_name = 'Operator'"
                             " and column_name = 'user_password'");
        break;
    case dbconn::Dialect::OtherOdbc:
        return -1;
    }
    // This select replaces the connection's result table with the catalogue row.
    if (db.SQLSELECT(sql) != 1 || db.ROWSCOUNT(0) != 1)
        return -1;
    const Value width = db.FIELDVALUE(0, 0, 0);
    if (width.isNull())
        return 0; // text, no width
    const int n = width.toInt();
    return n < 0 ? 0 : n; // SQL Server's varchar(max): -1
}

// Example: with a width of 20 and a hash longer than 20 characters it returns false before
// touching the table; with a width of 0 any non-empty hash is written.
bool shell::replacePlainTextPassword(DbComponent &db, const QString &storedUserId, const QString &storedText,
                                     const QString &password)
{
    const int width = passwordColumnWidth(db);
    if (width < 0)
        return false;
    const QString hash = passwordhash::hash(password);
    // An empty hash means hashing gave nothing, and it is never written.
    if (hash.isEmpty() || (width > 0 && hash.size() > width))
        return false;
    // Clears any earlier statement and bound values before the three values of this update are
    // bound.
    db.GS_CLEARSTATEMENT();
    // Bound texts lose their trailing blanks (as SQL Server compares them):
    // the columns' are dropped too, for a fixed-width or blank-padded column.
    db.gsAddBound(QStringLiteral("update Operator set user_password=? where rtrim(user_id)=? and rtrim(user_password)=?"),
                  {hash, storedUserId, storedText});
    // True only when at least one row changed; a row whose password changed meanwhile no longer
    // matches storedText, so the update touches nothing.
    return db.SQLEXECUTERUNAUTO() > 0;
}

// Clears the login flag so PASSWORDOK() reads false after a cancel, even if an earlier accepted OK
// had set it.
void FORM_ENTERPASSWORD::CANCEL()
{
    USER_OK = false;
    reject();
}
