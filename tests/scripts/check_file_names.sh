#!/usr/bin/env bash
# One window or model class a file, the file named after it: every class of
# remote_client's headers that is a QObject (it carries Q_OBJECT) is the only
# one of its header, and the header is the class's name without its T or Tfrm
# prefix, or the unit name the system gives that class (listed below).
#   check_file_names.sh SOURCE_DIR
set -euo pipefail
root=$1
# Units whose name the system or the house plan gives, as FILE:CLASS; the
# dashboard panels' interfaces are one header of the plan's.
named_units='
main/DashboardPanels:Live_Display_Panel
main/DashboardPanels:Graph_Dashboard_Panel
budgets/AccountCode_Budgets_Form:TfrmAccBudgets
budgets/Extension_Budgets_Form:TfrmExtBudgets
budgets/Ext_Budget_Assign:TfrmAssignBudget
budgets/Budget_Amount_Assign:TfrmAssignAmount
budgets/Pin_Budget_Assign:TfrmAssignBudgetPin
main/ExceptionTrail:TfrmExceptions
reference/Company_Details:TfrmCompany
'
bad=""
while IFS= read -r header; do
  unit=${header#"$root"/remote_client/}
  unit=${unit%.h}
  # The classes whose body opens with Q_OBJECT.
  classes=$(awk '/^class [A-Za-z_]+( final)? *[:{]/ { name = $2; next }
                 name != "" && /^ *Q_OBJECT/ { print name; name = ""; next }
                 /^};/ { name = "" }' "$header")
  [ -n "$classes" ] || continue
  count=$(wc -l <<<"$classes")
  named=$(grep -c "^$unit:" <<<"$named_units" || true)
  [ "$count" -eq 1 ] || [ "$count" -eq "$named" ] || bad+="remote_client/$unit.h: $count QObject classes ($(echo $classes))"$'\n'
  for class in $classes; do
    expected=${class#Tfrm}
    [ "$expected" != "$class" ] || expected=${class#T}
    [ "${unit##*/}" = "$expected" ] && continue
    grep -qx "$unit:$class" <<<"$named_units" && continue
    bad+="remote_client/$unit.h holds $class: name the file $expected.h"$'\n'
  done
done < <(find "$root/remote_client" -name '*.h' | sort)

if [ -n "$bad" ]; then
  echo "files not named after their one window or model class:" >&2
  printf %s "$bad" >&2
  exit 1
fi
