#pragma once
// The main menu: every entry with its command number, caption and bound name
// (a MAINWINDOW method or the class name of a form), the separators, the
// accelerator table and the entries disabled at start.
#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QMenuBar>
#include <QString>

class QAction;
class QMenu;

// What a menu entry is bound to.
enum class MenuBinding {
    Popup,   // a popup: opens its entries
    Form,    // the class name of a form, created through the form registry
    Method,  // a method of MAINWINDOW
    NoForm,  // a name that names no form (entry disabled)
    Nothing  // no name at all (entry disabled)
};

struct MainMenuEntry
{
    int id;
    int level;             // 1 = top-level popup, 2 and 3 nested
    QString caption;
    MenuBinding binding;
    QString name;          // bound name; empty for popups and Nothing
    bool separatorAfter;   // a separator follows the entry in its popup
};

// The accelerator table "MainMenu": one entry, Alt+F4 gives command 22647.
class MAINMENU_ACCELERATOR
{
public:
    MAINMENU_ACCELERATOR();
    const QMap<int, QKeySequence> &keys() const { return m_keys; }

private:
    QMap<int, QKeySequence> m_keys; // command number -> key
};

class MAINMENU : public QMenuBar
{
    Q_OBJECT
public:
    explicit MAINMENU(QWidget *parent = nullptr);

    // The entries in the order of the menu resource.
    static const QList<MainMenuEntry> &entries();
    // The numbers disabled by the constructor, in that order.
    static const QList<int> &disabledAtStart();
    static const MainMenuEntry *entry(int id);

    // The action of a command or of a popup (its menuAction()).
    QAction *action(int id) const { return m_actions.value(id); }
    QMenu *popup(int id) const { return m_popups.value(id); }
    QString boundName(int id) const;

    // Greys or enables a command. Disabling a popup's number changes nothing:
    // the popups stay open to their entries, which carry their own state.
    void DisableItem(int id);
    void EnableItem(int id);

signals:
    // An enabled command was picked (by the menu or its accelerator).
    void commandPicked(int id);

private:
    QMap<int, QAction *> m_actions;
    QMap<int, QMenu *> m_popups;
};
