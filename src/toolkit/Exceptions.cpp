#include "toolkit/Exceptions.h"

#include "platform/Messages.h"

#include <array>
#include <utility>

namespace toolkit {

Exception::Exception(QString message) : message_(std::move(message)), utf8_(message_.toStdString())
{
}

EOleSysError::EOleSysError(QString message, std::int32_t errorCode)
    : EOleError(std::move(message)), errorCode_(errorCode)
{
}

EOleSysError::EOleSysError(std::int32_t errorCode)
    : EOleSysError(SysErrorMessage(errorCode), errorCode)
{
}

QString SysErrorMessage(std::int32_t status)
{
    std::array<char, 256> buffer{};
    const std::size_t length = platform::FormatMessage(status, buffer.data(), buffer.size());
    QByteArray text(buffer.data(), static_cast<qsizetype>(length));
    while (!text.isEmpty() &&
           (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.'))
        text.chop(1);
    if (text.isEmpty())
        return QStringLiteral("OLE error ") +
               QString::number(static_cast<std::uint32_t>(status), 16)
                   .rightJustified(8, QLatin1Char('0'))
                   .toUpper();
    return QString::fromUtf8(text);
}

std::int32_t OleCheck(std::int32_t status)
{
    if (status < 0)
        throw EOleSysError(status);
    return status;
}

} // namespace toolkit
