// The UTF-8 byte-order mark, which some editors put at the start of a text
// file. It is not part of the text: the batch input and a model file drop it.
#ifndef BOUSSA_FRONTEND_TEXT_BYTE_ORDER_MARK_H
#define BOUSSA_FRONTEND_TEXT_BYTE_ORDER_MARK_H

#include <string_view>

namespace boussa_cli {

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace boussa_cli

#endif
