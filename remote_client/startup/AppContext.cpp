#include "remote_client/startup/AppContext.h"

AppContext::AppContext() : session_(std::make_unique<db::Session>()), logbook_(*this) {}

AppContext::~AppContext() = default;
