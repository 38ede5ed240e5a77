#pragma once
// The budget-year dialog: the user picks the working budget year, which sets
// gcBudgetYear and the read-only flag (shell/sharedstate.h). Menu command
// 22577 opens it.
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

class FORMCHANGBYEAR : public QDialog
{
    Q_OBJECT
public:
    explicit FORMCHANGBYEAR(QWidget *owner = nullptr);

    // The years offered, in order.
    static QStringList years();

public slots:
    void BT_SAVE();
    void BT_CLOSE();

private:
    void POSTINIT();

    QComboBox *m_year = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_close = nullptr;
    QLabel *m_label = nullptr;
};
