// Hints attached to controls and list items, and label texts cut to their width.
#pragma once

#include "FlexHints.h"

class QLabel;
class QListWidget;

VELM_ADMINKIT_EXPORT TFlexibleHintWindow* GetHintForControl(QWidget* control, const QString& text, bool hideOnMouseLeave,
                                                            bool searchManual);
VELM_ADMINKIT_EXPORT void SetupHintForControl(TFlexibleHintWindow* hint, QWidget* control, const QString& text,
                                              bool hideOnMouseLeave);
VELM_ADMINKIT_EXPORT TFlexibleHintWindow* ShowHintForControl(QWidget* control, const QString& text, bool hideOnMouseLeave,
                                                             bool searchManual);
// Shows the full caption of the list item under the mouse when it is cut, hides the hint otherwise.
VELM_ADMINKIT_EXPORT void ShowHintForListboxItem(QListWidget* list, const QPoint& mousePos, TFlexibleHintWindow*& hint);
VELM_ADMINKIT_EXPORT QString GetCuttedText(QLabel* label, const QString& text, bool wordBreak, int* widthLeft = nullptr,
                                           bool keepTailSpaces = false);
VELM_ADMINKIT_EXPORT QString BreakByWords(const QString& fullText, const QString& cutText, bool keepTailSpaces);
VELM_ADMINKIT_EXPORT int SameStringUpTo(const QString& s1, const QString& s2);
VELM_ADMINKIT_EXPORT QRect ControlBounds(QWidget* control);
inline bool PtEqual(const QPoint& a, const QPoint& b) { return a == b; }
