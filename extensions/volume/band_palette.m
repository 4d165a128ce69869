% BAND_PALETTE  RGB image of a scaled two-tailed map through a colour table.
%
%   rgb = band_palette(map, LUT)
%
% Inputs
%   map  double 2-D array of scaled values (as from band_scale).
%   LUT  double C x 3 colour table (red, green, blue columns), C = 2n with
%        n <= 120. Rows 1..n colour positive values, rows n+1..2n negative
%        values, from the smallest magnitude to the largest. Each entry is
%        truncated toward zero and its low 8 bits kept (300 gives 44, -1
%        gives 255; Inf and NaN give 0).
%
% Output
%   rgb  uint8 array of size [size(map) 3]. For v > 0 the row is
%        1 + fix((n - 1) * min(v, 1)), for v < 0 the same with |v| plus n.
%        0, +Inf, -Inf and every NaN (whatever its bit pattern) stay black,
%        as does every pixel for a 0 x 3 table.
%
% Errors
%   "Bad number of input arguments."               not exactly 2 inputs
%   "Input map must be of type double."            "Input map must be 2D."
%   "LUT must be of type double."                  "LUT must be 2D."
%   "LUT must be of size Cx3."                     "LUT must contain even number of colors."
%   "Only up to 120 colors (per tail) supported."
%   "Error creating output.", "Error allocating memory for output.",
%   "Error allocating uint8 LUT buffer."           the host is out of memory
%
% Example
%   lut = [hot(64); flipud(winter(64))] * 255;
%   rgb = band_palette(band_scale(randn(256), 1, 3), lut);
