#include "FormUtils.h"

void ShowMDI(QWidget* form) { qtvcl::MdiFrame::Show(form); }

int MDISafeShowModal(QWidget* control, QDialog* dialog) { return qtvcl::MdiFrame::SafeShowModal(control, dialog); }
