#pragma once
// The request summaries whose dialog offers only the year (CBB_BGYEAR:
// "2561", "2562"; "2562"), which no summary reads: each covers every request
// of the request database.
//   FORMIBGREPORT1 (menu 22602) "รายงานสรุปตามยุทธศาสตร์": by strategy;
//   FORMIBGREPORT2 (menu 22603): by budget source;
//   FORMIBGREPORT3 (menu 22604): by budget source and strategy
// (summaryrows.h). FORMIBGREPORT2 and 3 carry the same caption.
#include "reports/common/reportdialog.h"

class YearOnlyRequestDialog : public ReportDialog
{
    Q_OBJECT
public:
    YearOnlyRequestDialog(QWidget *owner, const QString &name, const QString &caption);
    QString yearValue() const;
};

class FORMIBGREPORT1 : public YearOnlyRequestDialog
{
    Q_OBJECT
public:
    explicit FORMIBGREPORT1(QWidget *owner = nullptr);
public slots:
    void CMB_PRINT() override;
};

class FORMIBGREPORT2 : public YearOnlyRequestDialog
{
    Q_OBJECT
public:
    explicit FORMIBGREPORT2(QWidget *owner = nullptr);
public slots:
    void CMB_PRINT() override;
};

class FORMIBGREPORT3 : public YearOnlyRequestDialog
{
    Q_OBJECT
public:
    explicit FORMIBGREPORT3(QWidget *owner = nullptr);
public slots:
    void CMB_PRINT() override;
};
