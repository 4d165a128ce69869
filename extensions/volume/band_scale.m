% BAND_SCALE  Two-tailed threshold scaling of a statistical map onto [-1, 1].
%
%   out = band_scale(map, lt, ut)
%   out = band_scale(map, lt, ut, tails)
%
% Inputs
%   map    double 2-D or 3-D array.
%   lt     double scalar, lower threshold; |lt| is used, 0 means 1e-7.
%   ut     double scalar, upper threshold; |ut| is used, 0 means 2e-7.
%          The two are exchanged when ut < lt; equal thresholds are 1e-7
%          apart. range = ut - lt, and lt is then lowered by 1e-13.
%   tails  double scalar: 1 positive tail only, 2 negative tail only,
%          3 both (default). Any other value gives an all-zero output; a
%          non-double or non-scalar tails is ignored.
%
% Output
%   out    double array of the map's size. Positive tail: v >= lt gives
%          min(1, (v - lt) / range). Negative tail: v <= -lt gives
%          max(-1, (v + lt) / range). With both tails v > 0 follows the
%          positive rule and v <= 0 the negative one. Everything else is 0,
%          and so are +Inf, -Inf and every NaN, whatever its bit pattern.
%
% Errors
%   "Bad number of input/output arguments."  fewer than 3 inputs, or more than 1 output
%   "Input map must be of type double."      "Input map must be 2D or 3D."
%   "Input lt must be of type double."       "Input lt must be 1x1."
%   "Input ut must be of type double."       "Input ut must be 1x1."
%   "Error creating first output mxArray.", "Error getting data pointers
%   to output mxArray."                      the host is out of memory
%
% Example
%   t = randn(91, 109, 91) * 3;
%   s = band_scale(t, 2.3, 5);   % |t| below 2.3 is 0, above 5 saturates
