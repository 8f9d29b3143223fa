#pragma once

namespace ormelo {

enum class FlipFlopKind { D, T, JK };

}  // namespace ormelo
