#include "db/lost_connection.h"

#include <algorithm>

namespace tandelo::db {

bool MeansLostConnection(const EDatabaseError& error) {
  return std::find(kLostConnectionCodes.begin(), kLostConnectionCodes.end(), error.GDSCode()) !=
         kLostConnectionCodes.end();
}

}  // namespace tandelo::db
