#pragma once
// The login dialog. The user types a user code and a password; OK checks
// them and, on success, sets the user items of the shared state and the
// read-only flag, then closes. Cancel closes without logging in. The caller
// shows it modally and then reads PASSWORDOK().
//
// The administrator code "00000" (typed with any case and blanks around it)
// is checked against the hash in the program setting
// security/adminPasswordHash; with no hash set it cannot log in. Every other
// code is looked up in Operator by user_id only, and the typed password is
// verified against the libsodium hash in user_password; the password never
// enters SQL text and is not kept. A row that still holds its password as
// plain text (a table brought from an earlier system) logs in with that
// password, and its text is then replaced by the hash.
#include <QDialog>

class DbComponent;
class QLabel;
class QLineEdit;
class QPushButton;

class FORM_ENTERPASSWORD : public QDialog
{
    Q_OBJECT
public:
    explicit FORM_ENTERPASSWORD(QWidget *owner = nullptr);

    QString USER_ID() const;
    QString PASSWORD() const;
    bool PASSWORDOK() const { return USER_OK; }

public slots:
    void OK();
    void CANCEL();

private:
    void POSTINIT();
    bool checkAdministrator(const QString &password);
    bool checkOperator(const QString &userId, const QString &password);

    bool USER_OK = false;
    QLineEdit *m_userId = nullptr;
    QLineEdit *m_password = nullptr;
};

namespace shell {

// Replaces the plain-text password of a row of Operator by the hash of the
// password, which the login has just found equal to it, where the column
// can hold the hash (passwordColumnWidth): a column not yet widened keeps the
// text, and the login goes on without a word. The row is the one read (its
// user_id and user_password as stored, bound as values) and is changed only
// while it still holds that text, so that a password set or hashed meanwhile
// by someone else stays. False when nothing changed: a column too narrow or
// of a width not known, no such row any more, or the database refused; the
// row then keeps what it held. Replaces the connection's result table.
bool replacePlainTextPassword(DbComponent &db, const QString &storedUserId, const QString &storedText,
                              const QString &password);

// The width of Operator.user_password in characters as the database declares
// it: 0 where it holds any length (SQLite, which keeps texts whole whatever
// their declared width; text; SQL Server's max), -1 where it is not known (a
// source through ODBC that is neither PostgreSQL nor SQL Server, or the read
// failed).
int passwordColumnWidth(DbComponent &db);

} // namespace shell
