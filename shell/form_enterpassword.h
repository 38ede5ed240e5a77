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
// enters SQL text and is not kept.
#include <QDialog>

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
