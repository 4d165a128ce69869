% STRING_EXPLODE  Split one line of text at a delimiter.
%
%   PIECES = string_explode(S)
%   [PIECES, COUNT] = string_explode(S, D, SKIP_EMPTY, ANY_OF, QUOTES)
%
%   S           the text: a 1xN char row (or empty).
%   D           optional delimiter, a 1xM char row; default a tab.
%   SKIP_EMPTY  optional logical scalar: drop empty pieces.
%   ANY_OF      optional logical scalar: with M > 1, split at any one of the
%               characters of D instead of at the whole sequence D.
%   QUOTES      optional logical scalar: text between apostrophes or between
%               double quotation marks never splits; a backslash before a
%               quote makes it plain text. A piece of at least three
%               characters that begins and ends with the same quote loses
%               both quotes. Backslashes and inner quotes stay in the piece.
%   An optional input of another kind (not a char row, not a one-element
%   logical) keeps its default (tab, false).
%
%   PIECES      1xK cell array of char rows, in order; an empty piece is a
%               0x0 char.
%   COUNT       K, as a double.
%
%   Rules worth knowing
%     - A text that ends with the delimiter has no empty last piece:
%       string_explode('a,b,', ',') is {'a', 'b'}; a text that starts with
%       it has an empty first piece.
%     - With a sequence delimiter only its last character decides whether
%       the text "ends with it": string_explode('a::b:', '::') is {'a'}.
%     - Sequence matches may overlap: string_explode('a:::b', '::') is
%       {'a', '', 'b'}.
%     - That end test does not look at quotes.
%   Characters are taken as the host's code units (bytes of UTF-8 text in
%   GNU Octave, 16-bit units in a 16-bit host); an ASCII delimiter never
%   splits a multi-byte character.
%
%   Examples
%     string_explode(sprintf('a\tb\t\tc'))             % {'a', 'b', '', 'c'}
%     string_explode('a, b,c', ', ', false, true)      % {'a', '', 'b', 'c'}
%     string_explode('''x,y'',z', ',', false, false, true)   % {'x,y', 'z'}
%
%   Errors
%     "Bad number of input/output arguments."     not 1 to 5 inputs, or more than 2 outputs
%     "First argument must be a 1xN char array."  S is not a char row
%     "Error allocating temporary array."         the host had no memory for the positions
%     "Couldn't allocate memory for output."      the host could not create an output
%     "Invalid pointer of output data."           the host gave no output data
%     "Invalid pointer of input data."            the host gave no input data
%
%   See also TEXT_JOIN.
