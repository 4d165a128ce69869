% ITEM_BLANK_FLAGS  Which elements of a cell array are blank.
%
%   FLAGS = item_blank_flags(C)
%
%   C      cell array of any size.
%   FLAGS  logical array of the size of C: true where the element holds no
%          array or an array with no elements ([], '', {}, zeros(0,3), ...).
%
%   Example
%     item_blank_flags({[], 'a'; {}, 5})     % [1 0; 1 0]
%
%   Errors
%     "Bad number of input/output arguments."  not one input, or two outputs
%     "Input argument must be of type cell."   C is not a cell array
%     "Couldn't allocate memory for output."   the host had no memory
%     "Invalid pointer of output data."        the host gave no output data
%
%   See also ITEM_UNIT_FLAGS.
