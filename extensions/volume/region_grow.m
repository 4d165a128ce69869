% REGION_GROW  Flood fill of a logical volume from a start voxel.
%
%   [filled, count] = region_grow(volume, start, K)
%
% Inputs
%   volume  logical 2-D or 3-D array with at least 8 elements.
%   start   double [x y z], 1-based; each truncated toward zero and within
%           1 and the extent of its axis (z is 1 for a 2-D volume).
%   K       connectivity flag, a double in [1, 7]:
%             exactly 1  6 face neighbours (4 on a 2-D volume)
%             exactly 2  18 face and edge neighbours (8 on a 2-D volume)
%             exactly 3  all 26 neighbours (8 on a 2-D volume)
%             other      4 neighbours within the slice, 8 when K > 5
%           Exactly 5 and 7 fill every slice on its own from the set voxels
%           of the start voxel's column (4 and 8 neighbours).
%
% Outputs
%   filled  logical array of the volume's size, true for every set voxel
%           connected to the seed(s); all false when the start voxel is
%           not set.
%   count   1 x 1 double, the number of filled voxels.
%
% Errors
%   "Bad number of input/output arguments."  not 3 inputs, or more than 2 outputs
%   "Invalid argument type or dimension."    volume not logical with 8+
%                                            elements and at most 3-D, start
%                                            not 3 doubles, K not a double scalar
%   "Bad start position given."              start not finite or outside the volume
%   "Invalid connectivity flag."             K not finite or outside [1, 7]
%   "Error allocation memory for output argument.", "Error allocating
%   temporary memory.", "Error allocating temporary memory", "Error
%   allocating memory."                      the host is out of memory
%
% Example
%   v = rand(64, 64, 32) > 0.4;
%   [f, n] = region_grow(v, [32 32 16], 1);
