-- The UI script API as KS_Script::Init leaves it: the 38 class tables of the UI and its window
-- with exactly their names, the unit kinds linked to KS_UI_Unit, and the globals. A name
-- marked '~' waits for the engine member behind it: it must not be bound yet, and the mark
-- goes when the member lands.
local registry = debug.getregistry()

-- Methods by class, in registration order.
local classes = {
    {'KS_Project', {
        'Release', 'Load', 'Save', 'WorkDir', 'Get_Name', 'Set_Name', 'SetViewSize', 'GetViewSize_W',
        'GetViewSize_H', 'GetEvent_Filename', 'SetEvent_Filename', 'GetScene_Filename',
        'SetScene_Filename', 'GetSubScene_Filename', 'GetSubScene_Count', 'SetSubScene_Filename',
        'Set_Current_Scene', 'Get_Win_Class', 'Set_Win_Class', 'Get_Win_Name', 'Set_Win_Name'}},
    {'KS_ProjectManager', {'Load', 'Del'}},
    {'KS_UIColor', {'Save', 'Load', 'Get_Data'}},
    {'KS_UIEvent', {'Create_Mutex', 'Release', 'Save', 'Load'}},
    {'KS_UIEventManager', {'Load', 'LoadRef', 'Del'}},
    {'KS_UIMain', {
        'Init_ColorList', 'Init_StringData', 'Init_Edit_Camera', 'Idle', 'Render', 'Pause', 'Resume',
        'IsPause', 'Load_Event', 'Get_Event', 'Disable_Event', 'Get_Script', 'Reload_String',
        'Set_Lang', 'Update_UIString', 'Get_String', 'Get_String_Filename', 'Get_RootUI',
        'Set_RootUI', 'Load_RootUI', 'Add_UIModel', 'Del_UIModel', 'Del_RootUI', 'Get_SelectUI',
        'Set_SelectUI', 'LoadProject', 'Project', 'Get_Current_Scene', 'Get_Current_SceneFile',
        'Set_Current_Scene', 'Get_Color_Filename', 'Reset_Touch'}},
    {'KS_UIMainManager', {'New', 'Del'}},
    {'KS_UIMesh', {
        'Init', 'Create', 'Release', 'Init_Mesh', 'GetVCount', 'GetICount', 'GetGridX', 'GetGridY',
        'Clone', 'IsRect9', 'SetRect9', 'Get_Rect_U', 'Get_Rect_V', 'Set_Rect_U', 'Set_Rect_V'}},
    {'KS_UIMeshManager', {'New', 'Del'}},
    {'KS_UIMeshDraw', {'Init', 'Release', 'Create', 'GetMesh'}},
    {'KS_UIMeshDrawManager', {'New', 'Del'}},
    {'KS_UI_Unit', {'GetCount', 'SetCount', 'AddCount', 'GetType', 'SetType'}},
    {'KS_UI_Unit_2DSpine', {
        'Set_SpineFilename', 'Set_AtlasFilename', 'Set_Spine', 'Del_Spine', 'SetAnimation',
        'Update', 'Update_Edit', 'Render', 'GetAnimationCount', 'GetAnimationFrame',
        'GetAnimationName', 'Save', 'Load', 'Copy'}},
    {'KS_UI_Unit_Button', {
        'Set_Base', 'Set_Pressed', 'Set_Over', 'Get_Base', 'Get_Pressed', 'Get_Over', 'Set_Select',
        'Get_Select', 'Is_Select', 'Set_IsOver', 'Get_IsOver', 'Set_UseColor', 'Get_UseColor',
        'Get_Color', 'Set_BaseColor', 'Set_PressedColor', 'Set_OverColor', 'Get_BaseColor',
        'Get_PressedColor', 'Get_OverColor', 'Set_Event', 'Set_Event_Off', 'Get_Event',
        'Get_Event_Off', 'Set_CheckBox', 'Set_DoubleClick', 'Set_MultiCheck', 'Get_CheckBox',
        'Get_DoubleClick', 'Get_MultiCheck', 'Save', 'Load', 'Copy'}},
    {'KS_UI_Unit_Choice', {'Get_Choice', 'Get_EndChoice', 'Set_Choice', 'Set_EndChoice', 'Save', 'Load', 'Copy'}},
    {'KS_UI_Unit_Color', {'Set', 'Set_Color', 'Get', 'Set_ID', 'Get_ID', 'Save', 'Load', 'Copy'}},
    {'KS_UI_Unit_Event', {
        'Get_ID', 'Get_Call_ID', 'Get_Call_End_ID', 'Get_Call_Type', 'Get_USED_ID', 'Set_ID',
        'Set_Call_ID', 'Set_Call_End_ID', 'Set_Call_Type', 'Set_USED_ID', 'Save', 'Load', 'Copy'}},
    {'KS_UI_Unit_KSS', {
        'ReSize', 'Insert', 'Remove', 'GetFilename', 'Get_Draw', 'Set_Draw', 'Del_Draw', 'Save',
        'Load', 'Copy'}},
    {'KS_UI_Unit_ListBoard', {
        'Get_ItemName', 'Get_ListType', 'Get_Item_W', 'Get_Item_H', 'Get_LineCount', 'Set_ItemName',
        'Set_ListType', 'Set_Item_W', 'Set_Item_H', 'Set_LineCount', 'Get_Draw', 'Set_Draw',
        'Del_Draw', 'Clear_Draw', 'Save', 'Load', 'Copy'}},
    {'KS_UI_Unit_Mask', {
        'Del', 'Select', 'Get_Select', 'Set_Select', 'Get_Atlas', 'Set_Atlas', 'Update_Atlas',
        'Del_Texture', 'Save', 'Load', 'Copy'}},
    {'KS_UI_Unit_Move', {
        'Get_Condition', 'Get_Used', 'Set_Condition', 'Set_Used', 'Get_Initial', 'Set_Initial',
        'Get_Pos_X', 'Get_Pos_Y', 'Set_Pos_X', 'Set_Pos_Y', 'Get_Rect_Top', 'Get_Rect_Bottom',
        'Get_Rect_Left', 'Get_Rect_Right', 'Set_Rect_Top', 'Set_Rect_Bottom', 'Set_Rect_Left',
        'Set_Rect_Right', 'Save', 'Load', 'Copy'}},
    {'KS_UI_Unit_Node', {
        'Clear', 'Get_NodeType', 'Set_NodeType', 'Get_Param', 'Set_Param', 'Remove_All',
        'Get_ItemString', 'Save', 'Load', 'Copy'}},
    {'KS_UI_Unit_RenderTarget', {
        'Init', 'Get_Interval', 'Get_Interval_Count', 'Set_Interval', 'Set_Interval_Count',
        'IsUpdate', 'Del_Texture', 'BeginTarget', 'EndTarget', 'Save', 'Load', 'Copy'}},
    {'KS_UI_Unit_Select', {
        'Get_Control', 'Move_Control', 'Top_Control', 'Scale_Control', 'Is_Move_Control',
        'Is_Top_Control', 'Is_Scale_Control', 'Save', 'Load', 'Copy'}},
    {'KS_UI_Unit_Sound', {'Add', 'Get', 'Del', 'GetID_Pos', 'Save', 'Load', 'Copy'}},
    {'KS_UI_Unit_String', {
        'Init', 'SetRenderString', 'SetOption', 'Get_FontID', 'Get_textSize', 'Get_horizontalAlign',
        'Get_verticalAlign', 'Set_FontID', 'Set_textSize', 'Set_horizontalAlign', 'Set_verticalAlign',
        'Get_yStep', 'Set_yStep', 'Get_extraSpacing', 'Set_extraSpacing', 'Get_isBold',
        'Get_isOutliene', 'Get_isBlur', 'Get_isFittoText', 'Get_isItalic', 'Get_shrinkModel',
        'Get_WinEdit', 'Get_MultiLine', 'Get_Password', 'Set_isBold', 'Set_isOutliene', 'Set_isBlur',
        'Set_isFittoText', 'Set_isItalic', 'Set_shrinkModel', 'Set_WinEdit', 'Set_MultiLine',
        'Get_isTextChanged', 'Set_isTextChanged', 'Get_Option', 'Set_Option', 'Save', 'Load', 'Copy'}},
    {'KS_UI_Unit_Tex', {
        'Del', 'Select', 'Get_Select', 'Set_Select', 'Get_Option', 'Set_Option', 'Get_Atlas',
        'Set_Atlas', 'Update_Atlas', 'Del_Texture', 'Save', 'Load', 'Copy'}},
    {'KS_UI_Unit_TouchPad', {'Get_Condition', 'Set_Condition', 'Save', 'Load', 'Copy'}},
    {'KS_UI_Unit_Viewport', {'Set', 'Restore', 'Save', 'Load', 'Copy'}},
    {'KS_UI_Unit_WT', {
        'Init', 'Del_Texture', 'ClearTexture', 'IsUpdate', 'Update', 'End', 'Get_Size_X',
        'Set_Size_X', 'Set_Size_Y', 'Save', 'Load', 'Copy'}},
    {'KS_UI_Lua_Param', {'Clear', 'Get_Float', 'Get_Int', 'Get_Buffer', 'Set_Float', 'Set_Int', 'Set_Buffer'}},
    {'KS_UI_Unit_List', {'Init', 'Release', 'Add_Unit', 'Get_Unit', 'Del_Unit', 'Get_Count'}},
    {'KS_UIModel', {
        'Init', 'InitMesh', 'Copy', 'SetShow', 'GetShow', 'NoDraw', 'IsShow', 'IsHide', 'Reserve',
        'NoUsed', 'SetFullScreen', 'IsFullScreen', 'Get_Align_H', 'Get_Align_V', 'Get_Align_Parent_H',
        'Get_Align_Parent_V', 'Set_Align_H', 'Set_Align_V', 'Set_Align_Parent_H', 'Set_Align_Parent_V',
        'Set_Align_Gap', 'Get_Align_Gap_Type', 'Set_Align_Gap_Type', 'Set_Align_Gap_X',
        'Set_Align_Gap_Y', 'Set_Align_Gap_Z', 'Set_Align_Gap_W', 'Get_Align_Gap_X', 'Get_Align_Gap_Y',
        'Get_Align_Gap_Z', 'Get_Align_Gap_W', 'ReleaseData', 'Release', 'Set_Position',
        'GetPosition_X', 'GetPosition_Y', 'GetPosition_Z', 'Set_Scale', 'GetScale_X', 'GetScale_Y',
        'GetScale_Z', 'Set_Rotate', 'GetRotate_X', 'GetRotate_Y', 'GetRotate_Z', 'GetMesh', 'SetMesh',
        'Add_Unit', 'Get_Unit', 'Del_Unit', 'Get_Unit_Count', 'Get_Text_Merged', 'Get_Vertex_Merged',
        'Set_Text_Merged', 'Set_Vertex_Merged', 'Use_Draw_Rect', 'Is_Draw_Rect', 'Get_Draw_Rect_W',
        'Get_Draw_Rect_H', 'Save_F2D', 'Load_F2D'}},
    {'KS_UIModelManager', {'New', 'Del', 'Load'}},
    {'KS_UIModelDraw', {
        'Init', 'Create', 'Release', 'Get_UIModel', 'Get_UIMeshDraw', 'Get_Name', 'Set_Name',
        'Save_File', 'Load_File', 'Get_Parent', 'Set_Parent', 'Add_Child', 'Remove_Child',
        'Remove_Parent', 'Get_StartChild', 'Get_EndChild', 'Delete_AllChild', 'Get_Child_Count',
        'Up_Child', 'Down_Child', 'First_Child', 'Last_Child', 'Update_Node_Child', 'FindByDraw',
        'FindByName', 'FindByEvent', 'Find_Child_Pos', 'Find_Child_Name', 'Find_Parent_RT',
        'Child_Move_Use', 'Get_EventID', 'Set_Show', 'Is_RT', 'Is_Inside_Model', 'Is_Rect9',
        'Play_Sound', 'Update', 'Render', 'Set_CheckBox', 'Child_AllCheck', 'Child_CheckBox',
        'Save_Png', 'Copy', 'Update_Atlas', 'Set_Mesh_Size_X', 'Set_Mesh_Size_Y',
        'Get_Draw_Rect_Left', 'Get_Draw_Rect_Right', 'Get_Draw_Rect_Top', 'Get_Draw_Rect_Bottom'}},
    {'KS_UIModelDrawManager', {'New', 'Del', 'Register', 'Register_Find', 'Unregister'}},
    {'KSL_GUI_Window', {
        'GetHwnd', 'GetStyle', 'GetStyleEX', 'SetStyle', 'DelStyle', 'SetStyleEx', 'DelStyleEx',
        'GUI_Title_Click', 'GUI_Window_Min', 'GUI_Window_Normal', 'GUI_Window_Max',
        'GUI_Window_WorkMax', 'GUI_Active_Win', 'Get_Center_X', 'Get_Center_Y', 'Get_Window_Left',
        'Get_Window_Right', 'Get_Window_Top', 'Get_Window_Bottom', 'SetExit', 'SetShow', 'GetShow',
        'Resize', 'Resizable', 'SetPosition', 'SetSize', 'GUI_Active_Time', 'Get_UIMain',
        'Send_Message', 'Post_Message', 'Make_ToolTip', 'Show_ToolTip', 'Hide_ToolTip'}},
    {'K_Richedit', {
        'Init_RichEdit', 'Init', 'Init_Color', 'Create', 'SetShow', 'Send_Message', 'Set_Text',
        'Set_TextUTF8', 'Get_Text', 'Get_TextUTF8', 'Set_ReadOnly', 'On_DPIChanged', 'SetFontFace',
        'Increment_FontSize', 'Decrement_FontSize', 'SetFormat_Bold', 'SetFormat_Italic',
        'SetFormat_Underline', 'Set_Alignment', 'Increment_Indent', 'Set_Bulleted', 'Set_Numbered'}},
}

local globals = {
    'Get_ProjectManager', 'Get_UIColor', 'Get_UIEvent', 'Get_Main_UIEvent', 'Get_SubEvent_UIEvent',
    'Del_UIEvent', 'Get_UIEventManager', 'Get_UIMainManager', 'Get_UIMeshManager',
    'Get_UIMeshDrawManager', 'Get_UIModelManager', 'Get_UIModelDrawManager',
    'Model_Set_Show', 'Model_Set_CheckBox', 'Model_Set_Check', 'Model_Get_Check', 'Model_Choice',
    'Model_Choice_Range', 'Model_Find_Child', 'Model_Find_Child_Model', 'Model_Set_Text',
    'Model_Get_Text', 'Model_Change_Texture', 'Model_Change_TextureFile', 'Model_Get_Texture_ID',
    'Model_Del_Child', 'Model_Get_Unit_Node', 'Model_Add_NodeItem', 'Model_Init_TouchPad',
    'Model_Move_TouchPad', 'Model_Set_Color', 'Model_ProgressBar', 'Model_ProgressBar2',
    'Find_Window', 'Window_IME_Edit', 'Window_IME_Stop', 'System_UserLanguage', 'System_UserCountry',
    'System_Get_WorkDir', 'System_Set_WorkDir', 'System_Load_Dir', 'System_Load_Dir_Clear',
    'Make_RichEdit', 'Del_RichEdit',
}

local kinds = {}
for i = 13, 30 do kinds[classes[i][1]] = true end

local total, bound, waiting = 0, 0, 0
for place, row in ipairs(classes) do
    local name, methods = row[1], row[2]
    local meta = registry[name]
    if check_eq(type(meta), 'table', name .. ' is registered') then
        check_eq(meta.__typeof, name)
        if kinds[name] then
            check(rawget(meta, '__parent') == registry.KS_UI_Unit, name .. ' links to KS_UI_Unit')
        else
            check_eq(rawget(meta, '__parent'), nil, name .. ' has no parent class')
        end
        local expected = {}
        for _, entry in ipairs(methods) do
            total = total + 1
            local method = entry:gsub('^~', '')
            if method ~= entry then
                waiting = waiting + 1
                check_eq(rawget(meta, method), nil, name .. '.' .. method .. ' waits for its engine member')
            else
                bound = bound + 1
                expected[method] = true
                check_eq(type(rawget(meta, method)), 'function', name .. '.' .. method)
            end
        end
        for key in pairs(meta) do
            if type(key) ~= 'string' or key:sub(1, 2) ~= '__' then
                check(expected[key], name .. ' has an unexpected entry ' .. tostring(key))
            end
        end
    end
end
check_eq(#classes, 38)
check_eq(total, 474 + 33 + 22, 'the catalogue rows of the UI classes and the window classes')
for _, name in ipairs(globals) do
    check_eq(type(_G[name]), 'function', name)
end
check_eq(#globals, 33 + 9 + 2)
print(string.format('census: %d methods bound, %d waiting; %d globals', bound, waiting, #globals))
check_eq(bound, 529, "bound names")
check_eq(waiting, 0, "no name waits for its engine member")

-- A unit typed as the base answers the base methods only; the kind answers both.
local model = Get_UIModelManager():New('census')
local button = model:Add_Unit(4)
check_eq(getmetatable(button).__typeof, 'KS_UI_Unit')
check_eq(button:GetType(), 4)
check_eq(button.Get_Base, nil, 'a base-typed unit has no kind methods')
local node = Get_UIModelDrawManager():New()
check(node:Create(model))
local nodeUnit = model:Add_Unit(15)
local typed = Model_Get_Unit_Node(node, 0)
check_eq(getmetatable(typed).__typeof, 'KS_UI_Unit_Node')
check_eq(typed:GetCount(), nodeUnit:GetCount(), 'the kind reaches the base methods through __parent')
Get_UIModelDrawManager():Del(node)
