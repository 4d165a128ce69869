% TEXT_JOIN  Join the texts of a cell array into one row.
%
%   T = text_join(C)
%   T = text_join(C, D)
%   T = text_join(C, D, TRAILING)
%
%   C         cell array whose every element is a char array (of any
%             shape: its characters are taken column by column).
%   D         optional delimiter, a 1xM char row; default a line feed.
%   TRAILING  optional logical scalar: the delimiter also after the last text.
%   An optional input of another kind keeps its default (line feed, false).
%
%   T         1xL char row: text 1, D, text 2, D, ..., text n (and D once
%             more with TRAILING). An empty C gives a 0x0 char.
%
%   Examples
%     text_join({'ab', 'c', ''}, '-')         % 'ab-c-'
%     text_join({'ab', 'c', ''}, '-', true)   % 'ab-c--'
%
%   Errors
%     "Bad number of input/output arguments."  not 1 to 3 inputs, or two outputs
%     "First input must be a cell array."      C is not a cell array
%     "All cells must be of type char."        an element is not text (or holds nothing)
%     "Error allocating temporary array."      the host had no memory to read C
%     "Couldn't allocate memory for output."   the host could not create T
%     "Invalid pointer of output data."        the host gave no output data
%     "Invalid pointer of input data."         the host gave no input data
%
%   See also STRING_EXPLODE.
