/*
 * Unpacks a parameter key into its four characters, reversing the packing of ParameterKey.
 */
#include "model/ParameterKeys.h"

QString ParameterKeyText(int key) {
    const auto code = static_cast<std::uint32_t>(key);
    QString text;
    // Top byte first: 0x46694D4F gives 0x46, 0x69, 0x4D, 0x4F, which reads "FiMO".
    for (int shift = 24; shift >= 0; shift -= 8) {
        text.append(QChar(static_cast<char16_t>((code >> shift) & 0xFF)));
    }
    return text;
}
