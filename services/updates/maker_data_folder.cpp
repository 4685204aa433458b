/*
 * Appends two fixed folder names to an absolute base and touches no disk.
 */
#include "services/updates/maker_data_folder.h"

namespace quorvellan::updates {

std::filesystem::path MakerDataFolder(std::string_view base) {
  const std::filesystem::path folder(base);
  if (!folder.is_absolute()) return {};
  return folder / "Quorvellan" / "Licences";
}

}  // namespace quorvellan::updates
