% ITEM_UNIT_FLAGS  Which elements of a cell array hold exactly one value.
%
%   FLAGS = item_unit_flags(C)
%   FLAGS = item_unit_flags(C, CLASS_NAME)
%   FLAGS = item_unit_flags(C, CLASS_NAME, FINITE_ONLY)
%
%   C            cell array of any size.
%   CLASS_NAME   optional class filter: an element counts only when its
%                array is of that class. Only names of 4 to 7 characters
%                are read, and only their first characters decide:
%                  l...  logical       c...  char (so 'cell' selects char)
%                  d...  double        s...  single (so 'struct' selects single)
%                  int8, int16, int32, int64: 'int' and the next character
%                  uint8 ... uint64: 'uint' and the next character
%                Any other name, a shorter or longer one, or an input that is
%                not text means no filter (use '' to pass FINITE_ONLY alone).
%   FINITE_ONLY  optional: when it is a logical scalar true, a double or
%                single value counts only when it is not +Inf, -Inf or the
%                host's NaN (compared bit for bit: a NaN with other bits,
%                such as NA, counts). Anything else means no finite test.
%   FLAGS        logical array of the size of C: true where the element holds
%                an array of exactly one element that passes both tests.
%                Inputs after the third are ignored.
%
%   Examples
%     item_unit_flags({5, [1 2], 'x', true})            % [1 0 1 1]
%     item_unit_flags({5, [1 2], 'x', true}, 'double')  % [1 0 0 0]
%     item_unit_flags({Inf, 7, int8(3)}, '', true)      % [0 1 1]
%
%   Errors
%     "Bad number of input/output arguments."        no input, or two outputs
%     "First input argument must be of type cell."   C is not a cell array
%     "Couldn't allocate memory for output."         the host had no memory
%     "Invalid pointer of output data."              the host gave no output data
%     "Invalid pointer of input data."               the host gave no input data
%
%   See also ITEM_BLANK_FLAGS.
