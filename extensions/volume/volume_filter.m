% VOLUME_FILTER  Convolve a volume with replicated edges, or threshold it and erode or dilate the mask.
%
%   O = volume_filter(V, K)
%   O = volume_filter(V, K, outtype)
%   O = volume_filter(V, K, outtype, t)
%   O = volume_filter(V, K, outtype, t, extra)
%
%   A kernel K of more than one element is a general kernel: O is the 3-D
%   convolution of V with K over edge-replicated borders, of the extents of
%   V. A kernel of one element is a special kernel: O is a threshold mask of
%   V (made by the function flexmask), as it is or eroded or dilated over a
%   3x3x3 neighbourhood.
%
%   Inputs
%     V        2-D or 3-D array, X x Y x Z, not empty, real and full, of class
%              logical, double, single, int8, uint8, int16, uint16, int32 or
%              uint32.
%     K        double array, not empty, at most 3-D.
%              General kernel: every extent odd (a 2-D kernel has Z = 1).
%                O(x,y,z) = sum of K(i,j,k) * V(x+rx-i+1, y+ry-j+1, z+rz-k+1)
%                with r = (size(K)-1)/2 and positions clamped into V, which is
%                convn of the edge-replicated V with K, 'valid': the kernel
%                is flipped and centred on its middle element. Weights equal
%                to 0 are skipped (0 next to Inf adds nothing); NaN weights
%                are not.
%              Special kernel: a scalar k, -64 <= k <= 127, with s = fix(k):
%                s = -64..-1   selector -1 (V <= -t), operation code s + 64
%                s =   0..63   selector  0 (V >= t or V <= -t), code s
%                s =  64..127  selector  1 (V >= t), code s - 64
%              Operation codes:
%                0     the mask itself: flexmask(V, t, selector, 1)
%                1     erosion by the full 3x3x3 cube (27 points): true where
%                      the element and all 26 neighbours are in the mask;
%                      outside V counts as not in the mask, so elements on
%                      the border of V (every element of a 2-D V) are false
%                2     dilation over the centre and its 6 face neighbours
%                3     dilation over the 19 points of the cube without its
%                      8 corners
%                4     dilation over the full 3x3x3 cube (27 points)
%                5-63  not implemented
%              So 0 or 0.9 is the two-tailed mask, 64 the mask V >= t,
%              -64 the mask V <= -t, 65 the erosion of V >= t, 68 its
%              dilation over the full cube and -60 that of V <= -t.
%     outtype  double scalar, 0 to 3, truncated toward zero (2.9 is 2);
%              default 0. Used by general kernels only:
%                0  the class of V
%                1  logical: true where the convolved value is >= t (NaN is
%                   false)
%                2  double
%                3  single (the double result rounded)
%              Integer classes take the value rounded half away from zero
%              and keep its low 8, 16 or 32 bits, without saturation
%              (200 as int8 is -56, -3 as uint8 is 254).
%     t        double scalar threshold, finite; default 1. Special kernels
%              pass it to flexmask; general kernels compare against it for a
%              logical output. It must suit the class of V (also the
%              default):
%                logical  0 <= t <= 1          double  any
%                single   finite as a single
%                int8     -128 <= t < 127.5    uint8   0 <= t < 255.5
%                int16    -32768 <= t < 32767.5
%                uint16   0 <= t < 65535.5
%                int32    -2147483648 <= t < 2147483647.5
%                uint32   0 <= t <= 4294967295.5
%     extra    accepted and ignored.
%
%   Output
%     O  X x Y x Z array: of the class outtype selects for a general kernel,
%        logical for a special kernel.
%
%   Errors (in Octave the message starts with "volume_filter: ")
%     "Bad number of input/output arguments."  more than one output, or fewer
%                                      than 2 or more than 5 inputs
%     "Bad first input argument."      V not logical or numeric, empty,
%                                      complex, sparse or above 3-D
%     "Bad second argument."           K not double, empty or above 3-D
%     "Invalid argument: output type." outtype not a double scalar in 0..3
%     "Invalid argument: threshold."   t not a finite double scalar
%     "Invalid threshold value."       t outside the range for the class of V
%     "Bad input class."               V of class int64 or uint64
%     "Functionality not yet implemented."  a kernel of 2 or 4 elements, or
%                                      operation codes 5 to 63
%     "Bad special kernel argument."   a general kernel with an even extent
%     "Bad kernel value."              a special kernel that is Inf, NaN,
%                                      below -64 or above 127
%     "Error creating array.", "Error creating temporary array.",
%     "Error getting pointer to array."  memory for a working array or the
%                                      output could not be had
%     An error of flexmask ("flexmask: ...") ends the call as well.
%
%   Example
%     V = rand(64, 64, 32);
%     S = volume_filter(V, ones(3, 3, 3) / 27);   % 3x3x3 mean, edges replicated
%     M = volume_filter(V, 64, 0, 0.9);           % mask V >= 0.9 (logical)
%     D = volume_filter(V, 68, 0, 0.9);           % that mask dilated over the cube
%     E = volume_filter(D, 65);                   % D eroded again: M closed
%     I = volume_filter(uint8(255 * V), [1 2 1] / 4, 0);   % uint8 result
%
%   See also flexmask, convn.
