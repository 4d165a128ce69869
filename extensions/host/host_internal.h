#pragma once
// Inside of the stand-in host: the array record behind the opaque mxArray and
// the bookkeeping of ongoing calls. Not for bindings.

#include <cstddef>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "host/host.h"

struct mxArray_tag {
  mxClassID cls = mxUNKNOWN_CLASS;
  std::vector<mwSize> dims;
  std::size_t numel = 0;
  void* data = nullptr;                // numeric, logical, char: numel elements
  std::vector<mxArray*> items;         // cell: numel; struct: numel * fields, element-major
  std::vector<std::string> fields;     // struct field names
  mxArray* parent = nullptr;           // the cell or struct that owns it
  struct host_scope* scope = nullptr;  // the ongoing call holding it as a temporary
};

// What one ongoing call (or one nested mexCallMATLAB) has obtained.
struct host_scope {
  std::unordered_set<mxArray*> arrays;  // top-level temporaries
  std::unordered_set<void*> blocks;
  std::size_t nested_leaks_arrays = 0;
  std::size_t nested_leaks_blocks = 0;
  std::unordered_set<const mxArray*> inputs;  // belong to the caller: never destroyed by the call
  std::size_t input_destroys = 0;
};

namespace marlin::host::detail {

struct host_state {
  std::unordered_set<mxArray*> live;
  std::unordered_set<void*> blocks;
  std::vector<host_scope*> scopes;  // innermost last
  fault_plan faults;
  attempt_counts counts;
  std::size_t block_limit = std::size_t{1} << 36;
  std::vector<std::string> warnings;
  std::map<std::string, host_function> registry;
  bool registry_ready = false;
};

host_state& state();
host_scope* current_scope();

// Fault bookkeeping: count one attempt, true when this one is to fail.
bool creation_fails();
bool allocation_fails();
bool data_access_fails();

void destroy(mxArray* array);
void free_block(void* block);
// Takes a top-level array out of whatever scope or parent holds it.
void detach(mxArray* array);
bool is_live(const mxArray* array);

// Runs fn in a fresh scope. Outputs go to `receiver` (null: the outside caller).
call_result run_scoped(const host_function& fn, int nlhs, mxArray* plhs[], int nrhs,
                       const mxArray* prhs[], host_scope* receiver);

void register_builtins(std::map<std::string, host_function>& registry);

}  // namespace marlin::host::detail
