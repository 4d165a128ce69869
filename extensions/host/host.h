#pragma once
// Control side of our stand-in host: calling a module's entry the way a host
// does, checking what the call left behind, injecting faults, reading
// warnings, and registering host functions for mexCallMATLAB.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "mex.h"

namespace marlin::host {

using mex_entry = void (*)(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
using host_function =
    std::function<void(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])>;

// Thrown by mexErrMsgTxt; host_call catches it.
struct call_error {
  std::string message;
};

struct call_result {
  bool ok = false;
  std::string message;             // the error message when !ok
  std::size_t leaked_arrays = 0;   // arrays created and neither returned nor destroyed
  std::size_t leaked_blocks = 0;   // mxCalloc/mxMalloc blocks not freed
  std::size_t input_destroys = 0;  // refused mxDestroyArray calls on an input (or a part of one)
};

// Runs entry as the host would; plhs has room for max(nlhs, 1) outputs.
// On success the arrays left in plhs[0..max(nlhs,1))
// belong to the caller, and every other array or block the call obtained is
// released and counted as a leak. On an error every array and block the call
// obtained is released, plhs is cleared and the message is returned.
// (A module's mex_entry converts to host_function.)
call_result host_call(const host_function& entry, int nlhs, mxArray* plhs[], int nrhs,
                      const mxArray* const prhs[]);
// A registered host function called under the same rules.
call_result host_call(const std::string& name, int nlhs, mxArray* plhs[], int nrhs,
                      const mxArray* const prhs[]);

// Host functions reachable through mexCallMATLAB. "sort" and "flexmask" are
// present from the start; registering a name again replaces it.
void register_function(const std::string& name, host_function function);
// The function registered under name, empty when there is none.
host_function find_function(const std::string& name);
void restore_builtin_functions();

// Fault injection: the k-th (1-based) attempt from now fails; 0 disarms.
// Creations are the mxCreate* calls, allocations mxCalloc/mxMalloc, data
// accesses mxGetData/mxGetPr/mxGetLogicals/mxGetChars (which then return null).
// With by_error, a failing creation or allocation ends the call with the
// host error "Out of memory." instead of returning null, as some hosts do.
struct fault_plan {
  std::size_t fail_creation = 0;
  std::size_t fail_allocation = 0;
  std::size_t fail_data_access = 0;
  bool by_error = false;
};
void set_faults(const fault_plan& plan);  // also restarts the attempt counters
void clear_faults();

struct attempt_counts {
  std::size_t creations = 0;
  std::size_t allocations = 0;
  std::size_t data_accesses = 0;
};
attempt_counts attempts();  // since the last set_faults/clear_faults

// Largest single data block the host hands out; larger requests fail.
void set_block_limit(std::size_t bytes);
std::size_t block_limit();

// Everything alive now, owned by anyone (callers, cells, an ongoing call).
std::size_t live_arrays();
std::size_t live_blocks();

// Warnings from mexWarnMsgTxt, oldest first.
const std::vector<std::string>& warnings();
void clear_warnings();

}  // namespace marlin::host
