#pragma once

#include <QString>

class AppContext;

// Small routines every window may call.

// The box of a user's action whose statement could not reach the server:
// `failed` ("The list could not be read"), that the server cannot be
// reached, and the client library's `message`.
QString Server_Gone_Text(const QString& failed, const QString& message);

// A new reference row's key: with limit 40 the first 40 characters of
// `text`, "_", the local time as YYYYMMDDHHMMSS, "_", a random number from
// 1 to 99998; with any other limit the text part is empty.
QString Generate_BCC_ID(AppContext& context, const QString& text, int limit);

// True when no extension has this number (whole number, letter case
// ignored). False, and an Exceptions row, when the lookup fails.
bool Check_Extension_Number_Valid(AppContext& context, const QString& number);

// Seconds as "HH:MM:SS" (mode 0) or without leading zeros, "1:15",
// "1:01:15" (mode 1). Zero or less: "00:00:00" / "0:00".
QString Format_Duration(qint64 seconds, int mode);
