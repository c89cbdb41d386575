#pragma once

#include <QString>
#include <QStringList>

// Who makes this program and on what terms it is used: kept here, in one place.
namespace AboutInfo
{

inline QString mailAddress()
{
    return QStringLiteral("pipora-support@example.jp");
}

inline QString homepage()
{
    return QStringLiteral("https://pipora.example.jp/");
}

inline QStringList terms()
{
    return {
        QStringLiteral("このプログラムは無保証です。使用によって生じたいかなる損害についても、"),
        QStringLiteral("作者は責任を負いません。大切なデータは定期的にバックアップしてください。"),
        QStringLiteral("個人の利用に限り、自由にお使いいただけます。")};
}

} // namespace AboutInfo
