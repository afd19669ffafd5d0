G21 G90 F100
#1 = 5 #<_safe> = [#1 * 2]
o<hole> sub
  G0 X#1 Y#2 Z#<_safe>
  G1 Z[-ABS[#3]]
  o<hole> return [#1 + #2]
o<hole> endsub
#10 = 0
o1 while [#10 LT 3]
  #10 = [#10 + 1]
  o<hole> call [#10 * 10] [SIN[30]] [-2]
  o2 if [#10 EQ 1]
    o1 continue
  o2 elseif [#<_value> GT 100]
    o1 break
  o2 else
    G2 X[#10 + 5] Y0 R[2.5]
  o2 endif
o1 endwhile
o3 repeat [2]
  G91 G1 X1
o3 endrepeat
#20 = 2
o4 do
  G90 G1 Y[#20 MOD 3] Z[FIX[2.5] ** 2]
  #20 = [#20 - 1]
o4 while [#20 GT 0 AND [1 XOR 0]]
G1 X[ATAN[1]/[1]] Y[FUP[-1.5]] Z#5221
M2
