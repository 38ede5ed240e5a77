#pragma once
// The shell window: main menu, status bar and the caption that names the
// logged-in user. It owns every form the user opens from the menu; the menu
// binds each command number to a method of this class (FILEEXIT, CHG_LOGIN)
// or to a form class name, created through shell::FormRegistry and shown
// modally.
#include <QMainWindow>

class MAINMENU;
class QLabel;
class QTimer;

class MAINWINDOW : public QMainWindow
{
    Q_OBJECT
public:
    // Runs PREINIT (settings and start values) before the window exists.
    explicit MAINWINDOW(QWidget *owner = nullptr);

    // The caption the constructor sets.
    static QString startCaption();
    // The caption at log-off, before the working budget year.
    static QString logOffCaption();

    MAINMENU *mainMenu() const { return m_menu; }

    // The caption after a successful login: the current one without blanks
    // at its ends, "  Login By " and the user's name.
    void showLoggedIn();

    // Settings file, expense categories, working year and letter sets.
    static void PREINIT();

public slots:
    // Runs the command of a menu number: a method of this window or a form.
    void runCommand(int id);

    void FILEEXIT();
    void POSTINIT();
    void CHG_LOGIN();
    void ERRLOCK();
    void ERRHELP();
    void ERRHOLD();

protected:
    void changeEvent(QEvent *event) override;

private:
    // The widest the window may grow for its caption: the screen's width
    // from the window's left edge.
    int maximumTitleWidth() const;
    void openForm(const QString &className);
    void updateStatus();

    MAINMENU *m_menu = nullptr;
    QLabel *m_keyboard = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_memory = nullptr;
    QTimer *m_clock = nullptr;
};
