% VALUE_GRID_CHARS  A double matrix as one character row that reads as a table.
%
%   T = value_grid_chars(X)
%
%   X   real double matrix, R x C (inputs after the first are ignored).
%   T   1 x (17*R*C) char row: the rows of X one after another, each value
%       in a 16-character field followed by a tab, the last tab of each row
%       replaced by a line feed, so every row takes 17*C characters.
%       A 0x0 X gives a 0x0 char; any other empty X a 1x0 char.
%
%   A field is: a sign position (space or '-'), one digit, '.', up to eight
%   fraction digits, 'e', the exponent's sign and three exponent digits,
%   then spaces up to 16 characters. Digits are cut off, not rounded, and
%   the fraction stops early when nothing is left (1.5 gives ' 1.50e+000').
%   The exponent is log10 of the value cut toward zero, so values below 1
%   have the leading digit 0: 0.05 gives ' 0.50000000e-001'.
%
%   Values without a logarithm are written as
%     0 (either sign)   ' 0.0e+000       '
%     +Inf              ' Inf            '
%     -Inf              '-Inf            '
%     NaN               ' NaN            '
%   each 16 characters; str2double reads every field back.
%
%   Errors
%     "Bad number of input/output arguments."  not 1 to 4 inputs, or two outputs
%     "Numerical data must be double."         X is not a real full double array
%     "Input must be a MxN matrix."            X has more than two dimensions
%     "Couldn't allocate memory for output."   the host could not create T
%     "Invalid pointer of output data."        the host gave no output data
%     "Invalid pointer of input data."         the host gave no input data
