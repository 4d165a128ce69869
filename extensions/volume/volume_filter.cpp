#include "volume/volume_filter.h"

namespace marlin::ext {

volume_filter_result run_volume_filter(const typed_array&, const typed_array&, int, double,
                                       const mask_provider&, work_allocator&, array_factory&) {
  volume_filter_result r;
  r.error = volume_filter_message::not_implemented;
  return r;
}

const char* volume_threshold_error(class_id, double) noexcept {
  return volume_filter_message::bad_input_class;
}

}  // namespace marlin::ext
