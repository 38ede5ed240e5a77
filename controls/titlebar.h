#pragma once
// The room a window's title needs in the window manager's title bar.
class QWidget;

// The width a window needs for the title bar to show its whole title: the
// title in the title-bar font, made bold as most window managers draw it, and
// room for the window's icon and its buttons. Zero for a window without a
// title.
int titleBarWidth(const QWidget *window);
