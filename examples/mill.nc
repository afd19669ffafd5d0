%
O0100 (PLATE 80X60 - FACE, PECK DRILL, POCKET, PROFILE)
(T1 D10 FLAT END MILL)
G90 G21 G17 G40 G49 G80
G54
T1 M6
S2500 M3
(--- Facing pass 60x40 @ Z-0.5 ---)
G0 X-5. Y0. Z5.
G43 H1 Z5.
G1 Z-0.5 F150.
X65. F400.
Y8.
X-5.
Y16.
X65.
Y24.
X-5.
Y32.
X65.
Y40.
X-5.
G0 Z5.
(--- Peck drilling 4 holes ---)
G98 G83 X10. Y10. Z-12. R2. Q3. F120.
X50.
Y30.
X10.
G80
(--- Pocket 30x16 with R5 corners ---)
G0 X20. Y12.
G1 Z-3. F100.
G1 X40. F300.
G3 X45. Y17. R5.
G1 Y23.
G3 X40. Y28. R5.
G1 X20.
G3 X15. Y23. R5.
G1 Y17.
G3 X20. Y12. R5.
G0 Z5.
(--- Circular boss by I J ---)
G0 X40. Y-20.
G1 Z-2. F100.
G3 X40. Y-20. I-10. J0.
G0 Z5.
(--- Outside contour 80x60 with cutter comp ---)
G0 X-20. Y-35.
G1 Z-6. F100.
G41 D1 G1 X-10. Y-30. F300.
G1 X70. ; bottom
G3 X75. Y-25. I0 J5. ; corner
G1 Y55.
G3 X70. Y60. R5.
G1 X-10.
G3 X-15. Y55. R5.
G1 Y-25.
G3 X-10. Y-30. R5.
G40 G1 X-20. Y-35.
G0 Z25.
M5
M30
%
