#pragma once
// FORMBGREPORT5: the disbursement report by sub-activity. The dialog and the
// report of FORMBGREPORT4, with the title "รายงานการเบิกจ่ายงบประมาณ
// (แยกตามกิจกรรมหลัก/กิจกรรมรอง)" in row 1 and each main activity's
// sub-activities of the same department listed under its row.
#include "reports/disbursement/formbgreport4.h"

class FORMBGREPORT5 : public FORMBGREPORT4
{
    Q_OBJECT
public:
    explicit FORMBGREPORT5(QWidget *owner = nullptr);
};
