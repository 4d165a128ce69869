// Bookkeeping of calls: scopes, handing outputs back, unwinding after an
// error, leak counting, fault injection, warnings and the function registry.

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "host/host_internal.h"

namespace marlin::host {
namespace detail {

// The registry is filled on first use. The flag goes up before register_builtins runs, so a
// builtin registration that itself reaches state() would get the object back and not start a
// second round.
host_state& state() {
  static host_state s;
  if (!s.registry_ready) {
    s.registry_ready = true;
    register_builtins(s.registry);
  }
  return s;
}

host_scope* current_scope() {
  auto& s = state();
  return s.scopes.empty() ? nullptr : s.scopes.back();
}

namespace {
// Attempts are numbered from 1 and 0 switches the fault off. The test is for equality, so a plan
// fails one attempt and not those after it: with fail_at 3, attempts 1 and 2 pass, 3 fails and 4
// passes again.
bool count_and_check(std::size_t& counter, std::size_t fail_at) {
  ++counter;
  return fail_at != 0 && counter == fail_at;
}
}  // namespace

// A planned failure shows itself in one of two ways: as true, which the caller turns into its own
// failure result, or as a thrown call_error when by_error is set. The attempt is counted before
// the throw, so attempts() includes it.
bool creation_fails() {
  auto& s = state();
  const bool fails = count_and_check(s.counts.creations, s.faults.fail_creation);
  if (fails && s.faults.by_error) throw call_error{"Out of memory."};
  return fails;
}
bool allocation_fails() {
  auto& s = state();
  const bool fails = count_and_check(s.counts.allocations, s.faults.fail_allocation);
  if (fails && s.faults.by_error) throw call_error{"Out of memory."};
  return fails;
}
// Unlike the two checks above, this one ignores by_error and reports through its result alone.
bool data_access_fails() {
  auto& s = state();
  return count_and_check(s.counts.data_accesses, s.faults.fail_data_access);
}

// Looks the address up without reading through it, so a pointer to an already released array may
// be passed. The cast is needed just to match the key type of the set.
bool is_live(const mxArray* array) {
  return array != nullptr && state().live.count(const_cast<mxArray*>(array)) != 0;
}

// The slot in the parent is set to null and not removed, because cell and field positions are
// computed from the index and must not shift. The array stays live with no owner, so the caller
// has to give it one or release it.
void detach(mxArray* array) {
  if (array->scope != nullptr) {
    array->scope->arrays.erase(array);
    array->scope = nullptr;
  }
  if (array->parent != nullptr) {
    auto& items = array->parent->items;
    std::replace(items.begin(), items.end(), array, static_cast<mxArray*>(nullptr));
    array->parent = nullptr;
  }
}

namespace {
// The innermost ongoing call that received array, or a container of it, as an input.
host_scope* input_owner(const mxArray* array) {
  // For each call, from the innermost outwards, the parent chain is climbed. If a call received
  // cell c and x sits inside c, asking about x finds that call through c.
  auto& stack = state().scopes;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    for (const mxArray* a = array; a != nullptr; a = a->parent)
      if ((*it)->inputs.count(a) != 0) return *it;
  return nullptr;
}
}  // namespace

// Null and already released arrays are ignored, so a second destroy of the same pointer does
// nothing. Contents are released recursively with their container.
void destroy(mxArray* array) {
  if (!is_live(array)) return;
  if (host_scope* owner = input_owner(array)) {
    ++owner->input_destroys;  // the caller still holds it
    return;
  }
  detach(array);
  // Leaves the live set before the contents are visited, so is_live already denies this array
  // while its items are being released.
  state().live.erase(array);
  for (mxArray* item : array->items) {
    if (item != nullptr) {
      // With the link cut, detach in the nested destroy does not search and rewrite the items
      // vector that this loop is walking.
      item->parent = nullptr;  // already being released with its owner
      destroy(item);
    }
  }
  std::free(array->data);
  delete array;
}

void free_block(void* block) {
  auto& s = state();
  if (block == nullptr || s.blocks.erase(block) == 0) return;  // unknown pointers are ignored
  // The block may have been obtained by an outer call, so each ongoing scope forgets it. Otherwise
  // that scope would later count it as a leak.
  for (host_scope* scope : s.scopes) scope->blocks.erase(block);
  std::free(block);
}

namespace {

void release_scope(host_scope& scope, std::size_t& arrays, std::size_t& blocks) {
  // Works on a copy because destroy reaches detach, which erases from scope.arrays and would
  // invalidate an iterator over it. The same holds for the blocks below. Counts are added to the
  // caller's totals, not assigned.
  std::vector<mxArray*> left(scope.arrays.begin(), scope.arrays.end());
  arrays += left.size();
  for (mxArray* a : left) destroy(a);
  std::vector<void*> open(scope.blocks.begin(), scope.blocks.end());
  blocks += open.size();
  for (void* b : open) free_block(b);
}

// A null receiver leaves the array without a scope: it stays live until the outside caller
// destroys it.
void hand_over(mxArray* array, host_scope* receiver) {
  if (array->scope != nullptr) array->scope->arrays.erase(array);
  array->scope = receiver;
  if (receiver != nullptr) receiver->arrays.insert(array);
}

// Pops `scope` however the call ends.
struct scope_guard {
  host_scope* scope;
  ~scope_guard() {
    auto& stack = state().scopes;
    if (!stack.empty() && stack.back() == scope) stack.pop_back();
  }
};

}  // namespace

// plhs needs room for at least one pointer even when nlhs is 0, since a function may still set
// plhs[0], as host_sort does. Exceptions from fn end up as a message in the result, and the
// outputs are then null.
call_result run_scoped(const host_function& fn, int nlhs, mxArray* plhs[], int nrhs,
                       const mxArray* prhs[], host_scope* receiver) {
  call_result result;
  const int slots = std::max(nlhs, 1);
  for (int i = 0; i < slots; ++i) plhs[i] = nullptr;

  host_scope scope;
  for (int i = 0; i < nrhs; ++i) scope.inputs.insert(prhs[i]);
  {
    state().scopes.push_back(&scope);
    // Built after the push, so a failed push leaves nothing to pop. The scope is off the stack
    // before outputs are checked and leftovers released, so this call's inputs no longer shield
    // arrays from destroy by then.
    scope_guard guard{&scope};
    try {
      fn(nlhs, plhs, nrhs, prhs);
      result.ok = true;
    } catch (const call_error& e) {
      result.message = e.message;
    } catch (const std::bad_alloc&) {
      result.message = "Out of memory.";
    } catch (const std::exception& e) {
      result.message = e.what();
    } catch (...) {
      result.message = "Unknown failure inside the call.";
    }
  }

  if (result.ok) {
    for (int i = 0; i < slots && result.ok; ++i) {
      if (plhs[i] != nullptr && !is_live(plhs[i])) {
        result.ok = false;
        result.message = "An output was released before it was returned.";
      }
    }
  }
  if (result.ok) {
    for (int i = 0; i < slots; ++i) {
      // An input returned as an output belongs to another scope and keeps its owner. An array
      // placed in two slots is moved once, because after the first move its scope is no longer
      // this one.
      if (plhs[i] != nullptr && plhs[i]->scope == &scope) hand_over(plhs[i], receiver);
    }
    // Outputs have left the scope by now, so whatever is still in it counts as leaked.
    release_scope(scope, result.leaked_arrays, result.leaked_blocks);
  } else {
    // Temporaries left behind by an error are expected, so these counts are dropped and not
    // reported as leaks.
    std::size_t arrays = 0, blocks = 0;
    release_scope(scope, arrays, blocks);
    for (int i = 0; i < slots; ++i) plhs[i] = nullptr;
  }
  result.leaked_arrays += scope.nested_leaks_arrays;
  result.leaked_blocks += scope.nested_leaks_blocks;
  result.input_destroys = scope.input_destroys;
  return result;
}

}  // namespace detail

using namespace detail;

// Bad arguments give a failed result, not an exception. The null receiver means that outputs
// belong to the code outside.
call_result host_call(const host_function& entry, int nlhs, mxArray* plhs[], int nrhs,
                      const mxArray* const prhs[]) {
  if (!entry) return call_result{false, "No entry to call.", 0, 0};
  if (nlhs < 0 || nrhs < 0 || plhs == nullptr || (nrhs > 0 && prhs == nullptr))
    return call_result{false, "Bad call.", 0, 0};
  // The function gets its own copy of the input slots.
  std::vector<const mxArray*> inputs(prhs, prhs + nrhs);
  return run_scoped(entry, nlhs, plhs, nrhs, inputs.data(), nullptr);
}

call_result host_call(const std::string& name, int nlhs, mxArray* plhs[], int nrhs,
                      const mxArray* const prhs[]) {
  auto& reg = state().registry;
  auto it = reg.find(name);
  if (it == reg.end()) return call_result{false, "Undefined function: " + name, 0, 0};
  return host_call(it->second, nlhs, plhs, nrhs, prhs);
}

// An existing entry of the same name is replaced, builtins included, until
// restore_builtin_functions.
void register_function(const std::string& name, host_function function) {
  state().registry[name] = std::move(function);
}

// Returns a copy, empty for an unknown name; host_call answers an empty one with "No entry to
// call."
host_function find_function(const std::string& name) {
  auto& reg = state().registry;
  auto it = reg.find(name);
  return it == reg.end() ? host_function{} : it->second;
}

void restore_builtin_functions() {
  auto& reg = state().registry;
  reg.clear();
  register_builtins(reg);
}

// Counting restarts with the plan, so fail_creation 2 means the second creation after this call.
void set_faults(const fault_plan& plan) {
  state().faults = plan;
  state().counts = attempt_counts{};
}
void clear_faults() { set_faults(fault_plan{}); }
attempt_counts attempts() { return state().counts; }

void set_block_limit(std::size_t bytes) { state().block_limit = bytes; }
std::size_t block_limit() { return state().block_limit; }

std::size_t live_arrays() { return state().live.size(); }
std::size_t live_blocks() { return state().blocks.size(); }

const std::vector<std::string>& warnings() { return state().warnings; }
void clear_warnings() { state().warnings.clear(); }

}  // namespace marlin::host

using namespace marlin::host;
using namespace marlin::host::detail;

extern "C" {

// Throws, so destructors in the binding run on the way out to run_scoped, which turns the message
// into the call's result.
void mexErrMsgTxt(const char* message) { throw call_error{message != nullptr ? message : ""}; }

void mexWarnMsgTxt(const char* message) {
  state().warnings.emplace_back(message != nullptr ? message : "");
}

int mexPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = std::vprintf(format, args);
  va_end(args);
  return n;
}

void* mxCalloc(std::size_t n, std::size_t size) {
  auto& s = state();
  // Counted before the size check, so a request refused as too large is still an attempt.
  if (allocation_fails()) return nullptr;
  // Dividing the limit avoids overflow in n * size. With the initial limit of 2^36 bytes and size
  // 8, n may be at most 2^33.
  if (size != 0 && n > s.block_limit / size) return nullptr;
  const std::size_t bytes = n * size;
  // A request for zero bytes still gets a real block of one byte, so null keeps meaning failure.
  void* block = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (block == nullptr) return nullptr;
  try {
    s.blocks.insert(block);
    if (host_scope* scope = current_scope()) scope->blocks.insert(block);
  } catch (const std::bad_alloc&) {
    // Either insertion may have failed; erasing covers both cases, and the block is freed before
    // any record of it could outlive it.
    s.blocks.erase(block);
    std::free(block);
    return nullptr;
  }
  return block;
}

void* mxMalloc(std::size_t size) { return mxCalloc(size, 1); }

void mxFree(void* block) { free_block(block); }

// Runs the function in a nested scope and hands its outputs to the calling scope, which then
// releases them if they are not returned. A failure is thrown again, so it ends the caller too
// unless the caller catches it.
int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name) {
  auto& reg = state().registry;
  const std::string fname = name != nullptr ? name : "";
  auto it = reg.find(fname);
  if (it == reg.end()) throw call_error{"Undefined function: " + fname};
  if (nlhs < 0 || nrhs < 0 || plhs == nullptr || (nrhs > 0 && prhs == nullptr))
    throw call_error{"Bad call of " + fname};
  std::vector<const mxArray*> inputs(prhs, prhs + nrhs);
  host_function fn = it->second;  // the registry may change during the call
  host_scope* caller = current_scope();
  call_result r = run_scoped(fn, nlhs, plhs, nrhs, inputs.data(), caller);
  // Done before the throw below, so leaks of deeper calls reach the outer result even when this
  // call failed.
  if (caller != nullptr) {
    caller->nested_leaks_arrays += r.leaked_arrays;
    caller->nested_leaks_blocks += r.leaked_blocks;
  }
  if (!r.ok) throw call_error{r.message};
  return 0;
}

}  // extern "C"
