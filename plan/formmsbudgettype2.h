#pragma once
// FORMMSBUDGETTYPE2: the add dialog of the budget-type editor. A SAVE with
// every value given and a code that is not taken already (see setCodeTaken)
// closes it with the four values of the new budget type (code, name, budget
// kind, budget layout) in GETRESULT(); otherwise it shows one error box, for
// the first of these checks that fails, and stays open. BTCLOSE and the
// window's close leave the result empty.
#include "foundation/value.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

class FORMMSBUDGETTYPE2 : public QDialog
{
    Q_OBJECT
public:
    explicit FORMMSBUDGETTYPE2(QWidget *owner = nullptr);

    bool CHECKVALID();
    Row GETRESULT() const { return m_aRet; }
    bool CHECKRESULT() const { return !m_aRet.isEmpty(); }

    // The test whether a code is taken already; CHECKVALID refuses a taken
    // code. Without one no code counts as taken.
    void setCodeTaken(std::function<bool(const QString &code)> taken) { m_codeTaken = std::move(taken); }

    // The property pairs of the code and name edits.
    QString BUDGETTYPE_ID() const;
    void BUDGETTYPE_ID(const QString &value);
    QString BUDGETTYPE_NAME() const;
    void BUDGETTYPE_NAME(const QString &value);

public slots:
    void POSTINIT();
    void SAVE();
    void BTCLOSE();

private:
    QLineEdit *m_id;
    QLineEdit *m_name;
    QComboBox *m_stt;
    QComboBox *m_subType;
    QPushButton *m_save;
    QPushButton *m_close;
    QString m_budgetTypeId;
    QString m_budgetTypeName;
    Row m_aRet;
    std::function<bool(const QString &)> m_codeTaken;
};
