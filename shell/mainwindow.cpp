#include "shell/mainwindow.h"

#include "foundation/seams.h"
#include "shell/formregistry.h"
#include "shell/icons.h"
#include "shell/mainmenu.h"
#include "foundation/dbaccess/query.h"
#include "controls/questionbox.h"
#include "foundation/textfile.h"
#include "shell/form_enterpassword.h"
#include "shell/sharedstate.h"
#include "controls/titlebar.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLabel>
#include <QLocale>
#include <QMetaMethod>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <memory>

MAINWINDOW::MAINWINDOW(QWidget *owner)
    : QMainWindow((PREINIT(), owner))
{
    setWindowTitle(startCaption());
    setObjectName(QStringLiteral("MAINWINDOW"));
    m_menu = new MAINMENU(this);
    setMenuBar(m_menu);
    connect(m_menu, &MAINMENU::commandPicked, this, &MAINWINDOW::runCommand);
    setWindowIcon(ICON_ORBE32());

    // Origin 39, 582 counts from the bottom left of the screen. The window is
    // at least as wide as its menu bar and its caption in the title bar
    // (icon and buttons included) in the real fonts; a later, longer caption
    // widens it (changeEvent).
    constexpr int kHeight = 381;
    int top = 0;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        top = qMax(0, screen->availableGeometry().height() - 582 - kHeight);
    move(39, top);
    resize(std::min(maximumTitleWidth(), std::max({556, titleBarWidth(this), m_menu->sizeHint().width()})), kHeight);

    POSTINIT();
}

QString MAINWINDOW::startCaption()
{
    return QStringLiteral("โปรแกรมควบคุมระบบงบประมาณ Tarvolunex V1.0 (2562) QH ");
}

QString MAINWINDOW::logOffCaption()
{
    return QStringLiteral("โปรแกรมควบคุมระบบงบประมาณ Tarvolunex V1.0 (029) QK ปีงบประมาณ ");
}

void MAINWINDOW::PREINIT()
{
    SharedState &g = shell::state();

    // Settings file: with at least one key=value pair, each of the eight
    // settings takes its key's value, empty when the file lacks the key;
    // without any pair the defaults stay.
    const QVariantList pairs = QZ_TEXTFILEREAD(QStringLiteral("Tarvolunex.Dat"), true);
    if (!pairs.isEmpty()) {
        auto key = [&pairs](const char *name) {
            return QZ_GETDATAKEY(pairs, QString::fromLatin1(name)).trimmed();
        };
        g.gcMainPath = key("Main");
        g.gcDataPath = key("Data");
        g.gcReportPath = key("Report");
        g.gcDsn = key("DSN");
        g.gcDbUser = key("USER");
        g.gcDbPassword = key("PASSWORD");
        g.gcDbName = key("DATABASE");
        g.gcDbOwner = key("OWNER");
    }

    // Expense categories; a failed select leaves the list empty. A database
    // that cannot be reached is reported by the login; a select that fails
    // on one that can is told by the query routine.
    DB_MIS1 db;
    g.gaPaidSubType = db.CONNECTED() ? QZ_SQLSELECTDBTOARRAY(QStringLiteral("select * from mis.PaidSubType "), &db,
                                                             {QStringLiteral("PaidSubType_name"),
                                                              QStringLiteral("PaidSubType_id")},
                                                             false)
                                     : RowSet();
    db.DESTROY();

    g.gcBudgetYear = g.gcCurBudgetYear;
    g.gcIncomeLimitActTypes = QStringLiteral("-");
    g.gcGfCodeActTypes = QStringLiteral("1HIJKLRS");
    g.gcNoGfCodeActTypes = QStringLiteral("23459ABCMNOPQTUVWXZ");
}

void MAINWINDOW::runCommand(int id)
{
    const QAction *action = m_menu->action(id);
    const MainMenuEntry *entry = MAINMENU::entry(id);
    if (!action || !entry || !action->isEnabled())
        return;
    switch (entry->binding) {
    case MenuBinding::Method: {
        const QByteArray signature = entry->name.toLatin1() + "()";
        const int index = metaObject()->indexOfMethod(signature.constData());
        if (index >= 0)
            metaObject()->method(index).invoke(this, Qt::DirectConnection);
        break;
    }
    case MenuBinding::Form:
        openForm(entry->name);
        break;
    default:
        break;
    }
}

void MAINWINDOW::openForm(const QString &className)
{
    std::unique_ptr<QDialog> form(shell::FormRegistry::instance().create(className, this));
    if (form)
        seam::showModal(form.get());
}

void MAINWINDOW::FILEEXIT()
{
    close();
}

void MAINWINDOW::POSTINIT()
{
    QStatusBar *bar = statusBar();
    m_keyboard = new QLabel(bar);
    m_keyboard->setObjectName(QStringLiteral("KEYBOARDSTATE"));
    m_time = new QLabel(bar);
    m_time->setObjectName(QStringLiteral("TIME"));
    m_memory = new QLabel(bar);
    m_memory->setObjectName(QStringLiteral("MEMORY"));
    bar->addPermanentWidget(m_keyboard);
    bar->addPermanentWidget(m_memory);
    bar->addPermanentWidget(m_time);
    m_clock = new QTimer(this);
    connect(m_clock, &QTimer::timeout, this, &MAINWINDOW::updateStatus);
    m_clock->start(1000);
    updateStatus();
}

void MAINWINDOW::updateStatus()
{
    // Keyboard state: the language of the keyboard input (Thai or English).
    const QLocale input = QGuiApplication::inputMethod()->locale();
    m_keyboard->setText(QLocale::languageToCode(input.language()).toUpper());
    m_time->setText(seam::clock().now().toString(QStringLiteral("HH:mm:ss")));
    // Memory: what the system still has available.
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : meminfo.readAll().split('\n')) {
            if (line.startsWith("MemAvailable:")) {
                const qint64 kb = line.mid(13).trimmed().split(' ').value(0).toLongLong();
                m_memory->setText(QString::number(kb / 1024) + QStringLiteral(" MB"));
                break;
            }
        }
    }
}

void MAINWINDOW::CHG_LOGIN()
{
    for (;;) {
        setWindowTitle(logOffCaption() + shell::state().gcBudgetYear);
        FORM_ENTERPASSWORD login(this);
        seam::showModal(&login);
        if (login.PASSWORDOK()) {
            showLoggedIn();
            return;
        }
        if (OKCANCELBOX::ask(this, QStringLiteral("ต้องการออกจากโปรแกรม หรือไม่?")) == 1) {
            close();
            return;
        }
    }
}

void MAINWINDOW::showLoggedIn()
{
    setWindowTitle(windowTitle().trimmed() + QStringLiteral("  Login By ")
                   + shell::state().gcUserName);
}

int MAINWINDOW::maximumTitleWidth() const
{
    // The width of the screen the window is on, as far as the desktop leaves
    // room; 1366 when no screen is known.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    return screen ? std::max(556, screen->availableGeometry().right() + 1 - x()) : 1366;
}

void MAINWINDOW::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The caption after a login names the user: widen the window so that the
    // title bar shows it whole, never beyond the screen.
    if (event->type() == QEvent::WindowTitleChange && !isMaximized() && !isFullScreen()) {
        const int need = std::min(maximumTitleWidth(), titleBarWidth(this));
        if (width() < need)
            resize(need, height());
    }
}

void MAINWINDOW::ERRLOCK()
{
    seam::errorBox(this, QStringLiteral(
        "ไม่สามารถติดต่อฐานข้อมูลได้ กรุณาออกจากโปรแกรมแล้วเข้าใหม่ นะครับ"));
    close();
}

void MAINWINDOW::ERRHELP()
{
    seam::infoBox(this,
                  QStringLiteral("การใช้ระบบการช่วยเหลือ จะใช้ข้อมูลจากฐานข้อมูล  เมื่อติดต่อฐานข้อมูลไม่ได้ กรุณาติดต่อผู้พัฒนาโปรแกรม !"),
                  QStringLiteral("ระบบความช่วยเหลือ Online"));
}

void MAINWINDOW::ERRHOLD()
{
    seam::infoBox(this, QStringLiteral("โปรแกรมส่วนนี้ยังไม่ให้ใช้จนกว่าระบบข้อมูลจะสมบูรณ์"),
                  QStringLiteral("ระบบความช่วยเหลือ Online"));
}
