#include "remote_client/startup/AppContext.h"

#include <QDialog>

AppContext::AppContext()
    : Show_Modal([](QDialog& dialog) { return dialog.exec(); }),
      session_(std::make_unique<db::Session>()),
      logbook_(*this) {}

AppContext::~AppContext() = default;
