// The SIM PIN and the passwords: which configuration lines and fields hold
// them, and how they are kept out of logs and listings.
//
// The secret keys are the fields the field table marks secret: ModemPIN,
// Password, PasswordConfig and PasswordApn.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace corvina {

// What is shown instead of a secret value in listings (diff, verify, the
// compare dialog), whether it changed or not.
inline constexpr char kSecretMaskUtf8[] = "\u2022\u2022\u2022\u2022";
// What a log writes instead of a secret value.
inline constexpr char kSecretLogMask[] = "****";

// True for the field (a script key as the comparison names it) of a secret.
bool IsSecretField(const QString& field);

// bytes with the value of every line that the configuration parser would
// read as a secret replaced by "****". A line is what the parser takes as
// one: the bytes up to a CR. It is judged as the parser judges it, after
// dropping the bytes below 0x1F and above 0x7F, and with the key anywhere
// in it ("Modem\x00PIN 4\x07711" reads as "ModemPIN 4711"). A masked line
// keeps what stands before its key, then the key and "****"; a key with
// nothing after it is kept as it is.
QByteArray MaskSecretLines(QByteArrayView bytes);

} // namespace corvina
