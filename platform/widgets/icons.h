#pragma once

#include <QIcon>
#include <QString>

// The program's pictures: flat SVG drawings compiled into the binary and
// drawn at whatever size asks for them, so they stay sharp on high-density
// screens. An unknown name gives a null icon. Disabled buttons get a greyed
// picture from the style automatically.
//
// Names (32 x 32 drawings unless noted):
//   Reports     report_most, report_top, report_call_directory,
//               report_dep_summary, report_dep_detail, report_dep_overview,
//               report_ext_overview, report_ext_detail, report_ext_top,
//               report_pin_overview, report_pin_detail, report_pin_top,
//               report_trunk_usage, report_trunk_detail, report_busy_hour,
//               report_acc_overview, report_acc_detail
//   Edit        edit_company, edit_extension, edit_department, edit_division,
//               edit_trunk_groups, edit_trunk_lines, edit_account_code,
//               edit_pin_number, edit_call_directory
//   Budgets     budget_extension, budget_pin
//   View        view_live_records
//   Help        help_about, help_support
//   Quick bar   quick_show, quick_hide, quick_graph (16 x 16 drawings)
//   App button  lock_closed, lock_open (for the round application button)
//   App menu    menu_password, menu_audit_trail, menu_exception_trail,
//               menu_exit
//   Live grids  call_out, call_in, call_unanswered (16 x 16 drawings)
//   Logo        logo (3 : 1 wordmark; ask for e.g. QSize(360, 120), or use
//               logoPixmap)
QIcon kalvoIcon(const QString& name);

// Every name above, in that order.
QStringList kalvoIconNames();

// The logo at the given width, its height following the drawing's 3 : 1
// shape; null when the logo cannot be drawn.
QPixmap kalvoLogoPixmap(int width, qreal devicePixelRatio = 1.0);
